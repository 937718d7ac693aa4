// The signals kestrova-cli handles: Ctrl-C and SIGTERM ask a run to stop, and a
// closed pipe is an error of the write, not the end of the program.
#pragma once

namespace kestrova {

// Ignores SIGPIPE, so that a write to a pipe whose reader has gone fails with
// EPIPE instead of killing a run midway.
void IgnoreBrokenPipes();

// From now on the first SIGINT or SIGTERM only sets the stop request; the
// handler then removes itself, so a second one ends the program the usual way.
void CatchStopSignals();

// True once SIGINT or SIGTERM has arrived after CatchStopSignals.
bool StopSignalled();

} // namespace kestrova
