// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/progress_window.h"

#include "core/join/join_run.h"
#include "core/split/split_run.h"

#include "ui/clickable_label.h"
#include "ui/replace_question.h"
#include "ui/text_progress_bar.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kestrova {

void EndProgramAtOnce() {
    std::fflush(nullptr);
    std::_Exit(kFailedCopyExitStatus);
}

ProgressWindow::ProgressWindow(QWidget* parent, const QString& title, int stopLeft,
                               QLineEdit* openfile, QLineEdit* savefile)
    : DialogWindow(parent, {0, 0, 5505, 1290}, {0, 0, 5505, 705}, title, {345, 165, 3660, 465}),
      openfile_(openfile), savefile_(savefile), worker_(new RunWorker(this)),
      toWindow_(*worker_, *this) {
    // control                          in        name        left      top width height picture
    Picture2 = NewImage<ClickableLabel>(Picture1, "Picture2", {stopLeft, 90, 360, 360}, "stop");
    vbalProgressBar1 = new TextProgressBar(this);
    vbalProgressBar1->setObjectName("vbalProgressBar1");
    vbalProgressBar1->setGeometry(ToPixels(Twips{0, 720, 5490, 570}));
    vbalProgressBar1->setFont(Verdana(9.75));
    Paint(vbalProgressBar1, kDialogBodyColour);
    QPalette text = vbalProgressBar1->palette();
    text.setColor(QPalette::WindowText, Qt::black);
    vbalProgressBar1->setPalette(text);
    vbalProgressBar1->setAccessibleName(NameFromCaption(title));

    Picture2->setToolTip("Stop...");
    Picture2->TakeKeyboard("Stop");
    // The window opens with Stop, its one button, focused.
    Picture2->setFocus();
    Picture2->installEventFilter(this);
    connect(Picture2, &ClickableLabel::clicked, this, &ProgressWindow::Picture2_Click);

    Timer1 = new QTimer(Picture1);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &ProgressWindow::Timer1_Timer);
    Timer1->start();
}

ProgressWindow::~ProgressWindow() { worker_->Wait(); }

void ProgressWindow::ShowMessage(const std::string& text) {
    // The run's own ending (done, or stopped by the user) is a report; anything
    // else it has to say is a refusal or a failure.
    bool report = false;
    for (const char* ending : {kSplitCompleteMessage, kSplitStoppedMessage, kJoinCompleteMessage,
                               kJoinStoppedMessage})
        report = report || text.starts_with(ending);
    ShowTaskMessage(QString::fromStdString(text), report ? MessageKind::Report : MessageKind::Alert);
}

void ProgressWindow::EndApplication() {
    if (programEnd_) programEnd_();
    EndProgramAtOnce();
}

void ProgressWindow::ReportProgress(const std::string& text, int percent) {
    vbalProgressBar1->setFormat(stopRequested_ ? kStoppingText : QString::fromStdString(text));
    vbalProgressBar1->setValue(percent);
    vbalProgressBar1->ClearFill();
    vbalProgressBar1->SetRunDone(percent / 100.0);
    const QStringList counts = QString::fromStdString(text).split('/');
    if (counts.size() == 2) {
        partsDone_ = counts[0].toInt();
        partCount_ = counts[1].toInt();
    }
}

void ProgressWindow::ReportBytes(const ByteProgress& progress) {
    if (progress.fileLength <= 0 || progress.runLength <= 0) return;
    vbalProgressBar1->SetRunDone(static_cast<double>(progress.runDone) /
                                 static_cast<double>(progress.runLength));
    int count = partCount_;
    if (count <= 0) {
        // Before the first "k/N" the number of split files is not known yet: the
        // first one's share of the run stands in for it.
        count = static_cast<int>(std::lround(static_cast<double>(progress.runLength) /
                                             static_cast<double>(progress.fileLength)));
        count = std::max(count, 1);
    }
    const double withinFile =
        std::clamp(static_cast<double>(progress.fileDone) / static_cast<double>(progress.fileLength),
                   0.0, 1.0);
    vbalProgressBar1->SetFill(std::min((partsDone_ + withinFile) / count, 1.0));
}

bool ProgressWindow::ConfirmReplace(const std::string& path) {
    return ReplaceQuestion::Ask(QString::fromStdString(path), this);
}

bool ProgressWindow::StopRequested() { return stopRequested_.load(); }

void ProgressWindow::YieldToEvents() { QCoreApplication::processEvents(); }

void ProgressWindow::ClearInputs() {
    openfile_->clear();
    savefile_->clear();
}

void ProgressWindow::CloseWindow() { Unload(); }

void ProgressWindow::SetProgramEnd(std::function<void()> end) { programEnd_ = std::move(end); }

void ProgressWindow::SetHostWrapper(HostWrapper wrap) { wrap_ = std::move(wrap); }

void ProgressWindow::showEvent(QShowEvent* event) {
    DialogWindow::showEvent(event);
    QTimer::singleShot(kKeysTakenAfterMs, this, [this] { stopTakesKeys_ = true; });
}

// Until Stop takes keys, Enter and Space on it are dropped: the window opens with
// Stop focused, and the second of two quick Enters on the summary lands there.
// Stop is the window's one control, so Tab or Backtab moves the focus to it again:
// it takes keys from then on. (The focus-in a dialog sends as it shows looks like
// Tab's, so that cannot tell.)
bool ProgressWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Picture2 && !stopTakesKeys_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) stopTakesKeys_ = true;
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) return true;
    }
    return DialogWindow::eventFilter(watched, event);
}

void ProgressWindow::Picture2_Click() {
    if (stopRequested_.exchange(true)) return;
    // Stopping takes up to a second, and a run that stops still writes its message:
    // the window says so meanwhile, and Stop is no longer to be pressed.
    vbalProgressBar1->setFormat(kStoppingText);
    Picture2->setEnabled(false);
    setCursor(Qt::BusyCursor);
}

void ProgressWindow::Timer1_Timer() {
    // The timer goes on ticking while the run goes on: only the first tick starts it.
    if (runStarted_) return;
    runStarted_ = true;
    RunHost* host = &toWindow_;
    if (wrap_) {
        wrapped_ = wrap_(toWindow_);
        host = wrapped_.get();
    }
    worker_->Start([run = PrepareRun(), host] { run(*host); });
}

} // namespace kestrova
