// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/output.h"

#include "cli/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrova {

namespace {

// Prints through the buffered stdout and stderr and remembers, for each, the errno of its first
// failed write. Print and Flush report no error themselves; once one is recorded, later text for
// that stream is dropped. FinishOutput belongs at the very end, as it flushes both streams and
// turns a recorded error into the exit status.
struct StreamState {
    std::FILE* file;
    int error = 0; // errno of the first failed write, 0 while all went well
};

StreamState out{stdout};
StreamState err{stderr};

StreamState& stateOf(Stream stream) {
    return stream == Stream::Out ? out : err;
}

void flush(StreamState& s) {
    if (s.error == 0 && std::fflush(s.file) != 0) s.error = errno ? errno : EIO;
}

} // namespace

void Print(Stream stream, std::string_view text) {
    StreamState& s = stateOf(stream);
    if (s.error != 0) return;
    // Cleared so that an older errno is not taken for this write's; a failure that sets none
    // counts as EIO.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), s.file) != text.size())
        s.error = errno ? errno : EIO;
}

std::string Diagnostic(const std::string& file, const std::string& text) {
    // A quote mark is taken as a sign that the text already names its file.
    const bool namesAFile = text.find('\'') != std::string::npos;
    return "kestrova-cli: " + (file.empty() || namesAFile ? "" : file + ": ") + text;
}

void PrintDiagnostic(const std::string& file, const std::string& text) {
    Print(Stream::Err, Diagnostic(file, text) + "\n");
}

std::string SummaryLine(const char* label, const std::string& text) {
    char padded[32];
    // Label and blanks fill 24 columns: "Input File Name:" has 16 characters, so 8 blanks follow.
    std::snprintf(padded, sizeof padded, "%-23s ", label);
    return padded + text + "\n";
}

void Flush(Stream stream) {
    flush(stateOf(stream));
}

int FinishOutput(int status) {
    flush(out);
    flush(err);
    // A reader that has gone away (`| head -1`) wanted no more: not a failure.
    const int outError = out.error == EPIPE ? 0 : out.error;
    const int errError = err.error == EPIPE ? 0 : err.error;
    if (outError != 0) {
        Print(Stream::Err,
              std::string("kestrova-cli: write error: ") + std::strerror(outError) + "\n");
        return kExitFailed;
    }
    return errError != 0 ? kExitFailed : status;
}

} // namespace kestrova
