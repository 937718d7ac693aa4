// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The signals kestrova-cli handles: Ctrl-C and SIGTERM ask a run to stop, a
// second one ends it at once, and a closed pipe is an error of the write, not
// the end of the program.
#pragma once

namespace kestrova {

// Ignores SIGPIPE, so that a write to a pipe whose reader has gone fails with
// EPIPE instead of killing a run midway.
void IgnoreBrokenPipes();

// From now on the first SIGINT or SIGTERM only sets the stop request; a second
// one deletes the temporary file being written (see PublishTemporary) and ends the
// program as the signal's default action does. The lock file stays; the system
// lets go of the lock as the program ends.
void CatchStopSignals();

// True once SIGINT or SIGTERM has arrived after CatchStopSignals.
bool StopSignalled();

} // namespace kestrova
