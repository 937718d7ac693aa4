// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// RunHost, through which a running split, join or check reaches the window (or
// console) that runs it, and what a run tells it: its progress and how it ended.
#pragma once

#include <cstdint>
#include <string>

namespace kestrova {

// How far a running split or join has moved its bytes.
struct ByteProgress {
    std::int64_t fileDone = 0;   // bytes of the current split file copied so far
    std::int64_t fileLength = 0; // that split file's length
    std::int64_t runDone = 0;    // bytes of the whole run copied so far, this file's included
    std::int64_t runLength = 0;  // bytes the whole run copies
};

class RunHost {
public:
    virtual ~RunHost() = default;
    // Shows the text to the user; returns when the user has dismissed it.
    virtual void ShowMessage(const std::string& text) = 0;
    // Ends the whole application at once.
    [[noreturn]] virtual void EndApplication() = 0;
    // Shows the text (such as "3/8") and then the percent (0 to 100).
    virtual void ReportProgress(const std::string& text, int percent) = 0;
    // True once the user has asked to stop.
    virtual bool StopRequested() = 0;
    // Lets waiting user events through once, then returns.
    virtual void YieldToEvents() = 0;
    // Empties the two path boxes of the window that started the run.
    virtual void ClearInputs() = 0;
    // Closes the progress display; the run's last call.
    virtual void CloseWindow() = 0;
    // The system's reason for a failed copy, given just before its message. The
    // windows show only the fixed message; a console can print the reason too.
    virtual void ExplainFailure(const std::string& /*reason*/) {}
    // Bytes moved, reported by the copies after each piece they move (16 MiB at
    // most, the last piece of a split file included), on the thread that runs the
    // copy; a host that draws it decides how often. "k/N" still comes from
    // ReportProgress.
    virtual void ReportBytes(const ByteProgress& /*progress*/) {}
    // Bytes of a split's recovery files computed, `done` of `total`, after its
    // split files' progress, on the run's thread.
    virtual void ReportRecovery(std::int64_t /*done*/, std::int64_t /*total*/) {}
    // Asked before anything is written when the file at `path` would be replaced
    // and holds other bytes: true to replace it. A host that cannot ask keeps it;
    // one that answers false has said why, or the user chose so.
    virtual bool ConfirmReplace(const std::string& /*path*/) { return false; }
};

// How a split or join run ended, for callers that need more than the message it
// showed. A failed copy has no result: the application has ended.
// Failed: a check of the bytes failed; the run said why and the application goes on.
enum class RunResult { Completed, Stopped, Refused, Failed };

// What a run reports after `done` of `count` files: the text "done/count" and the
// percent, rounded half to even.
std::string ProgressText(std::int64_t done, double count);
int ProgressPercent(std::int64_t done, double count);

} // namespace kestrova
