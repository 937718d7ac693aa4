// Standard output and error as kestrova-cli writes them: a reader that went away
// (a closed pipe) only stops the printing, and any other failed write is noticed
// and turned into a failing exit status when the program ends.
#pragma once

#include <string_view>

namespace kestrova {

enum class Stream { Out, Err };

// Writes the text to the stream. After a failed write nothing more is written to
// that stream; the first failure is kept for FinishOutput.
void Print(Stream stream, std::string_view text);

// Sends what the stream holds on to its reader now, so that standard output
// (buffered) keeps its order with standard error (unbuffered) on a terminal.
void Flush(Stream stream);

// Flushes both streams and returns `status`, or kExitFailed (with a message on
// standard error while it still works) when a write to either stream failed for
// another reason than its reader having gone away.
int FinishOutput(int status);

} // namespace kestrova
