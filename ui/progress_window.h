// What the two progress windows share: the title band with the Stop picture, the
// bar, and the timer whose first tick starts the run. The window is the run's
// RunHost: the run reports to its bar, asks it whether to stop, and shows its
// result in the task window's message dialog.
#pragma once

#include "core/block_copy.h"
#include "ui/dialog_window.h"

#include <functional>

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

    // Runs `end` when a failed copy ends the program, before it ends at once as
    // it always does; lets a test see the moment without taking the ending away.
    void SetProgramEnd(std::function<void()> end);

protected:
    // `openfile` and `savefile` are the task window's path boxes, which the run
    // empties when it ends.
    ProgressWindow(QWidget* parent, const QString& title, int stopLeft, QLineEdit* openfile,
                   QLineEdit* savefile);

    // Runs the split or join, with this window as its host.
    virtual void Run() = 0;
    // Shows the text in the task window's message dialog, modally.
    virtual void ShowTaskMessage(const QString& text) = 0;

private:
    void Picture2_Click();
    void Timer1_Timer();

    QLineEdit* const openfile_;
    QLineEdit* const savefile_;
    std::function<void()> programEnd_;
    bool stopRequested_ = false;
    bool runStarted_ = false;
};

} // namespace kestrova
