#include "ui/progress_window.h"

#include "ui/clickable_label.h"
#include "ui/text_progress_bar.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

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
      openfile_(openfile), savefile_(savefile) {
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

    Picture2->setToolTip("Stop...");
    connect(Picture2, &ClickableLabel::clicked, this, &ProgressWindow::Picture2_Click);

    Timer1 = new QTimer(Picture1);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &ProgressWindow::Timer1_Timer);
    Timer1->start();
}

void ProgressWindow::ShowMessage(const std::string& text) {
    ShowTaskMessage(QString::fromStdString(text));
}

void ProgressWindow::EndApplication() {
    if (programEnd_) programEnd_();
    EndProgramAtOnce();
}

void ProgressWindow::ReportProgress(const std::string& text, int percent) {
    vbalProgressBar1->setFormat(QString::fromStdString(text));
    vbalProgressBar1->setValue(percent);
}

bool ProgressWindow::StopRequested() { return stopRequested_; }

void ProgressWindow::YieldToEvents() { QCoreApplication::processEvents(); }

void ProgressWindow::ClearInputs() {
    openfile_->clear();
    savefile_->clear();
}

void ProgressWindow::CloseWindow() { Unload(); }

void ProgressWindow::SetProgramEnd(std::function<void()> end) { programEnd_ = std::move(end); }

void ProgressWindow::Picture2_Click() { stopRequested_ = true; }

void ProgressWindow::Timer1_Timer() {
    // The run lets events in once per file, and later ticks can fall into those
    // moments: only the first tick starts it.
    if (runStarted_) return;
    runStarted_ = true;
    Run();
}

} // namespace kestrova
