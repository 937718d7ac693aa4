// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Standard output and error as kestrova-cli writes them: a reader that went away
// (a closed pipe) only stops the printing, and any other failed write is noticed
// and turned into a failing exit status when the program ends.
#pragma once

#include <string>
#include <string_view>

namespace kestrova {

enum class Stream { Out, Err };

// Writes the text to the stream. After a failed write nothing more is written to
// that stream; the first failure is kept for FinishOutput.
void Print(Stream stream, std::string_view text);

// Sends what the stream holds on to its reader now, so that standard output
// (buffered) keeps its order with standard error (unbuffered) on a terminal.
void Flush(Stream stream);

// A message for standard error as GNU tools word theirs: "kestrova-cli: ", then
// the file it concerns and ": " unless the text names it already (a text that
// quotes a path names its file) or there is none (`file` empty), then the text.
std::string Diagnostic(const std::string& file, const std::string& text);

// Prints Diagnostic(file, text) and a line end on standard error.
void PrintDiagnostic(const std::string& file, const std::string& text);

// One line of a split or join summary: the label padded to a common width,
// then the text, as "Input File Name:        movie.avi\n".
std::string SummaryLine(const char* label, const std::string& text);

// Flushes both streams and returns `status`, or kExitFailed (with a message on
// standard error while it still works) when a write to either stream failed for
// another reason than its reader having gone away.
int FinishOutput(int status);

} // namespace kestrova
