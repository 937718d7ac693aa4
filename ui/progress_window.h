// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the two progress windows share: the title band with the Stop picture, the
// bar, and the timer whose first tick starts the run. The run goes on a worker
// thread, so the window repaints and takes Stop at all times; the window is the
// run's RunHost on its own thread: the run reports to its bar, asks it whether to
// stop, and shows its result in the task window's message dialog.
#pragma once

#include "core/copy/run_host.h"
#include "ui/dialog_window.h"
#include "ui/message_dialog.h"
#include "ui/run_worker.h"

#include <atomic>

#include <functional>
#include <memory>

class QLineEdit;
class QTimer;

namespace kestrova {

class ClickableLabel;
class TextProgressBar;

// The exit status of a program that a failed copy ended.
inline constexpr int kFailedCopyExitStatus = 1;

// Ends the program at once: no window's close handler, no destructor and no exit
// handler runs. Open files are closed by the system.
[[noreturn]] void EndProgramAtOnce();

class ProgressWindow : public DialogWindow, public RunHost {
    Q_OBJECT
public:
    // Waits for the run to return: it still uses the window's host until then.
    ~ProgressWindow() override;

    ClickableLabel* Picture2; // Stop
    QTimer* Timer1;
    TextProgressBar* vbalProgressBar1;

    void ShowMessage(const std::string& text) override;
    [[noreturn]] void EndApplication() override;
    void ReportProgress(const std::string& text, int percent) override;
    bool StopRequested() override;
    void YieldToEvents() override;
    void ClearInputs() override;
    void CloseWindow() override;
    // Fills the bar within the current split file: (k + fileDone/fileLength)/N for
    // the last "k/N" shown; the text stays "k/N".
    void ReportBytes(const ByteProgress& progress) override;
    // Asks the user in the replace question, modally over this window.
    bool ConfirmReplace(const std::string& path) override;

    // Runs `end` when a failed copy ends the program, before it ends at once as
    // it always does; lets a test see the moment without taking the ending away.
    void SetProgramEnd(std::function<void()> end);

    // Puts `wrap`'s host between the run and the window, on the worker's thread,
    // for every later run: lets a test hold the run at a chosen call.
    using HostWrapper = std::function<std::unique_ptr<RunHost>(RunHost& toWindow)>;
    void SetHostWrapper(HostWrapper wrap);

    // How long after the window shows Stop takes Enter and Space without the user
    // moving the focus to it: a key pressed for the window before never stops the run.
    static constexpr int kKeysTakenAfterMs = 500;
    // The bar's text from the Stop click until the run has stopped.
    static constexpr const char* kStoppingText = "Stopping...";

protected:
    // `openfile` and `savefile` are the task window's path boxes, which the run
    // empties when it ends.
    ProgressWindow(QWidget* parent, const QString& title, int stopLeft, QLineEdit* openfile,
                   QLineEdit* savefile);

    // A run of the split or join: what it needs is read from the task window's
    // controls here, on the window's thread, and copied into the run, which goes
    // on the worker's thread and may outlive the subclass's part of the window.
    using Run = std::function<void(RunHost& host)>;
    virtual Run PrepareRun() = 0;
    // Shows the text in the task window's message dialog, modally.
    virtual void ShowTaskMessage(const QString& text, MessageKind kind) = 0;

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Picture2_Click();
    void Timer1_Timer();

    QLineEdit* const openfile_;
    QLineEdit* const savefile_;
    std::function<void()> programEnd_;
    HostWrapper wrap_;
    std::atomic<bool> stopRequested_ = false;
    bool runStarted_ = false;
    bool stopTakesKeys_ = false;
    int partsDone_ = 0;  // k of the last "k/N" shown
    int partCount_ = 0;  // its N; 0 before the first
    RunWorker* worker_;
    WorkerRunHost toWindow_;
    std::unique_ptr<RunHost> wrapped_;
};

} // namespace kestrova
