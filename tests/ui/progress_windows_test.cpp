// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The split and join progress windows: their layout, the run that the first tick
// of their timer starts (once), the bar, Stop, the result message over the
// window, and the end of the program after a failed copy.
#include "core/split/split_planning.h"
#include "tests/ui/task_window_testing.h"
#include "tests/ui/window_testing.h"
#include "ui/clickable_label.h"
#include "ui/frmJoinProg.h"
#include "ui/frmSplitProg.h"
#include "ui/message_dialog.h"
#include "ui/split_plan_record.h"
#include "ui/text_progress_bar.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QThread>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <semaphore>
#include <utility>

using namespace kestrova;
using kestrova::testing::DialogWatch;
using kestrova::testing::kPatience;
using kestrova::testing::ReadBytes;
using kestrova::testing::SomeBytes;
using kestrova::testing::TextPlace;
using kestrova::testing::WriteBytes;

namespace {

using Progress = QList<QPair<QString, int>>;

QString PartName(const QString& base, int index) {
    return base + "." + QString::number(index).rightJustified(4, '0');
}

// One split or join of a source cut into `parts` equal pieces, in a temporary
// folder (or the given one), with the task window's controls that its progress
// window works with.
struct Task {
    enum Kind { Split, Join };

    Task(Kind what, int count, const QString& in = {})
        : kind(what), parts(count), own(in.isEmpty() ? std::make_unique<QTemporaryDir>() : nullptr),
          folder(own ? own->path() : in) {
        const int partSize = 1000;
        source = SomeBytes(parts * partSize);
        folder.mkdir("out");
        if (kind == Split) {
            WriteBytes(folder.filePath("movie.avi"), source);
            openfile.setText(folder.filePath("movie.avi"));
            savefile.setText(folder.filePath("out/movie.avi"));
        } else {
            for (int i = 0; i < parts; ++i)
                WriteBytes(PartName(folder.filePath("movie.avi"), i), Piece(i));
            openfile.setText(PartName(folder.filePath("movie.avi"), 0));
            savefile.setText(folder.filePath("out/movie.avi"));
        }
        Combo2.setEditable(true);
        Combo2.addItems({"1x", "2x", "3x", "4x", "5x"});
    }

    // Plans the split as the split window's Start does, into the application's plan.
    void Plan() {
        const PlanOutcome outcome = PlanSplit({openfile.text().toStdString(),
                                               savefile.text().toStdString(), SplitMode::ByCount,
                                               "", "KB", std::to_string(parts)},
                                              ApplicationSplitPlan);
        QVERIFY2(outcome.ok(), outcome.Message.c_str());
    }

    std::unique_ptr<ProgressWindow> NewWindow() {
        if (kind == Split) {
            Plan();
            return std::make_unique<frmSplitProg>(nullptr,
                                                  SplitRunInputs{&openfile, &savefile, &Combo2});
        }
        return std::make_unique<frmJoinProg>(nullptr,
                                             JoinRunInputs{&openfile, &savefile, &Check1, &Combo2});
    }

    QByteArray Piece(int i) const {
        const qsizetype size = source.size() / parts;
        return source.mid(i * size, size);
    }

    // What the run has written: the split files, or the joined file (the
    // series' checksum file is the split's too, and checked elsewhere).
    QStringList Written() const {
        QStringList written = QDir(folder.filePath("out")).entryList(QDir::Files, QDir::Name);
        written.removeAll("movie.avi.sha256");
        return written;
    }

    // The split files in the source's folder that are still there.
    int SplitFilesLeft() const {
        int left = 0;
        for (int i = 0; i < parts; ++i)
            left += QFile::exists(PartName(folder.filePath("movie.avi"), i)) ? 1 : 0;
        return left;
    }

    // Checks that the run wrote the first `done` files of the split, or joined them.
    void CheckWritten(int done) const {
        QStringList expected;
        if (kind == Split) {
            for (int i = 0; i < done; ++i) expected << PartName("movie.avi", i);
            QCOMPARE(Written(), expected);
            for (int i = 0; i < done; ++i)
                QCOMPARE(ReadBytes(PartName(folder.filePath("out/movie.avi"), i)), Piece(i));
        } else {
            // The joined file appears only whole; with the delete option the split
            // files already deleted are in its unfinished file.
            const QString name = done == parts ? "movie.avi" : "movie.avi.partial";
            const bool written = done == parts || (Check1.isChecked() && done > 0);
            if (written) expected << name;
            QCOMPARE(Written(), expected);
            if (written)
                QCOMPARE(ReadBytes(folder.filePath("out/" + name)), source.left(done * (source.size() / parts)));
        }
    }

    QString Result(bool stopped) const {
        if (kind == Split) return stopped ? "Split Stopped!" : "Split Complete!";
        return stopped ? "Join Stopped!" : "Join Complete!";
    }

    const Kind kind;
    const int parts;
    const std::unique_ptr<QTemporaryDir> own;
    const QDir folder;
    QByteArray source;
    QLineEdit openfile;
    QLineEdit savefile;
    QCheckBox Check1;
    QComboBox Combo2;
};

// What a run showed: every state of its bar, and its messages with whether the
// progress window stood open under each. It closes each message with OK.
struct Watch {
    explicit Watch(ProgressWindow* window)
        : messages([this, window](MessageDialog* dialog) {
              shown.append(dialog->Label2->text());
              openUnderMessage.append(window->isVisible());
              if (onMessage) onMessage();
              QTest::mouseClick(dialog->Picture10, Qt::LeftButton);
          }) {
        QObject::connect(window->vbalProgressBar1, &QProgressBar::valueChanged,
                         [this, window](int value) {
                             // The text was set before the value: it is the new one already.
                             bar.append({window->vbalProgressBar1->format(), value});
                             if (afterReport) afterReport(bar.size());
                         });
    }

    Progress bar;
    QStringList shown;
    QList<bool> openUnderMessage;
    std::function<void(int reports)> afterReport;
    std::function<void()> onMessage;
    DialogWatch<MessageDialog> messages;
};

Progress Counted(int parts, const QList<int>& percents) {
    Progress progress;
    for (int k = 1; k <= percents.size(); ++k)
        progress.append({QString("%1/%2").arg(k).arg(parts), percents[k - 1]});
    return progress;
}

void AddKindRows() {
    QTest::addColumn<int>("kind");
    QTest::newRow("split") << int(Task::Split);
    QTest::newRow("join") << int(Task::Join);
}

// A progress window whose run is a script of host calls, on the worker's thread
// as a real run's are; each message records the bar as the window shows it then.
class ScriptedProgressWindow : public ProgressWindow {
public:
    using Script = std::function<void(RunHost&)>;
    ScriptedProgressWindow(QLineEdit* openfile, QLineEdit* savefile, Script script)
        : ProgressWindow(nullptr, "Splitting Progress...", 5010, openfile, savefile),
          script_(std::move(script)) {}

    struct BarState {
        QString text;
        int value;
        double fill;
        QImage image;
        int readValue; // the value a screen reader reads
    };
    QList<BarState> atMessages;
    std::atomic<bool> ranOffTheWindowThread = false;

protected:
    Run PrepareRun() override {
        // The run holds its own copy of the script: a run may go on while this
        // class's part of the window is already gone.
        return [this, script = script_](RunHost& host) {
            ranOffTheWindowThread = QThread::currentThread() != thread();
            script(host);
        };
    }
    void ShowTaskMessage(const QString&, MessageKind) override {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(vbalProgressBar1);
        const int readValue = read && read->valueInterface() ? read->valueInterface()->currentValue().toInt() : -100;
        atMessages.append({vbalProgressBar1->text(), vbalProgressBar1->value(),
                           vbalProgressBar1->Fill(), vbalProgressBar1->grab().toImage(), readValue});
    }

private:
    Script script_;
};

// Whether the bar's image is filled at `fraction` of its width.
bool FilledAt(const QImage& bar, double fraction) {
    return bar.pixelColor(static_cast<int>(bar.width() * fraction), 2) !=
           bar.pixelColor(bar.width() - 3, 2);
}

const char* const kChildOption = "--end-on-failed-copy";

// Runs `seen` each time `watched` gets an event of the given type.
class EventSeen : public QObject {
public:
    EventSeen(QObject* watched, QEvent::Type type, std::function<void()> seen)
        : type_(type), seen_(std::move(seen)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) seen_();
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> seen_;
};

// Stands between the run and its window on the run's thread, and holds the run
// after its first report of a file (or after every one, or within the first file,
// after its first report of bytes) until the test releases it: what the window
// does meanwhile happens before the run goes on.
class HeldRun {
public:
    enum Hold { FirstReport, EveryReport, WithinFirstFile };
    explicit HeldRun(Hold hold = FirstReport) : hold_(hold) {}

    ProgressWindow::HostWrapper wrapper() {
        return [this](RunHost& toWindow) { return std::make_unique<Host>(*this, toWindow); };
    }

    void Release() { released_.release(); }

    std::atomic<bool> wasHeld = false;

private:
    struct Host : RunHost {
        Host(HeldRun& held, RunHost& inner) : held_(held), inner_(inner) {}
        void ShowMessage(const std::string& text) override { inner_.ShowMessage(text); }
        [[noreturn]] void EndApplication() override {
            inner_.EndApplication();
            std::abort();
        }
        void ReportProgress(const std::string& text, int percent) override {
            inner_.ReportProgress(text, percent);
            if (held_.hold_ == WithinFirstFile) return;
            if (held_.hold_ == EveryReport || !held_.wasHeld.exchange(true)) {
                held_.wasHeld = true;
                held_.released_.acquire();
            }
        }
        void ReportBytes(const ByteProgress& progress) override {
            inner_.ReportBytes(progress);
            if (held_.hold_ != WithinFirstFile || progress.fileDone >= progress.fileLength) return;
            if (!held_.wasHeld.exchange(true)) held_.released_.acquire();
        }
        void ExplainFailure(const std::string& reason) override { inner_.ExplainFailure(reason); }
        bool StopRequested() override { return inner_.StopRequested(); }
        void YieldToEvents() override { inner_.YieldToEvents(); }
        void ClearInputs() override { inner_.ClearInputs(); }
        void CloseWindow() override { inner_.CloseWindow(); }
        HeldRun& held_;
        RunHost& inner_;
    };

    const Hold hold_;
    std::binary_semaphore released_{0};
};

} // namespace

class ProgressWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void windowsHaveTheirLayout_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QPoint>("stopPlace");
        QTest::newRow("frmSplitProg") << int(Task::Split) << "Splitting Progress..." << QPoint(334, 6);
        QTest::newRow("frmJoinProg") << int(Task::Join) << "Joining Progress..." << QPoint(336, 6);
    }
    void windowsHaveTheirLayout() {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QPoint, stopPlace);
        Task task(Task::Kind(kind), 3);
        auto window = task.NewWindow();

        QCOMPARE(window->size(), QSize(367, 86));
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(window->palette().color(QPalette::Window), QColor(238, 247, 255));
        QCOMPARE(window->Picture1->geometry(), QRect(0, 0, 367, 47));
        QCOMPARE(window->Picture1->palette().color(QPalette::Window), QColor(255, 128, 0));
        QCOMPARE(window->Label1->text(), title);
        QCOMPARE(TextPlace(window->Label1), QPoint(23, 11));
        QCOMPARE(window->Label1->font().pointSizeF(), 15.75);

        QCOMPARE(window->Picture2->parentWidget(), window->Picture1);
        QCOMPARE(window->Picture2->geometry(), QRect(stopPlace, QSize(24, 24)));
        QVERIFY(!window->Picture2->pixmap().isNull());
        QCOMPARE(window->Picture2->toolTip(), QString("Stop..."));
        QCOMPARE(window->Picture2->cursor().shape(), Qt::PointingHandCursor);

        TextProgressBar* bar = window->vbalProgressBar1;
        QCOMPARE(bar->geometry(), QRect(0, 48, 366, 38));
        QCOMPARE(bar->font().family(), QString("Verdana"));
        QCOMPARE(bar->font().pointSizeF(), 9.75);
        QCOMPARE(bar->palette().color(QPalette::Window), QColor(238, 247, 255));
        QCOMPARE(bar->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QVERIFY(bar->text().isEmpty());

        QCOMPARE(window->Timer1->interval(), 1000);
        QVERIFY(window->Timer1->isActive());
        QVERIFY(!window->StopRequested());
    }

    void barDrawsItsTextOverItsFill() {
        Task task(Task::Split, 3);
        auto window = task.NewWindow();
        TextProgressBar* bar = window->vbalProgressBar1;
        const QImage empty = bar->grab().toImage();
        window->ReportProgress("2/3", 67);
        const QImage twoThirds = bar->grab().toImage();
        QCOMPARE(bar->text(), QString("2/3"));
        QCOMPARE(bar->value(), 67);
        // Filled on the left, not on the far right; the text darkens the middle.
        const int y = 2;
        QVERIFY(twoThirds.pixelColor(5, y) != empty.pixelColor(5, y));
        QCOMPARE(twoThirds.pixelColor(bar->width() - 5, y), empty.pixelColor(bar->width() - 5, y));
        bool textDrawn = false;
        for (int x = bar->width() / 2 - 15; x < bar->width() / 2 + 15; ++x)
            textDrawn = textDrawn || twoThirds.pixelColor(x, bar->height() / 2).lightness() < 60;
        QVERIFY(textDrawn);
    }

    void runStartsAtTheFirstTickAndEndsWithItsResult_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("parts");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QList<int>>("percents");
        QTest::newRow("split into 3") << int(Task::Split) << 3 << false << QList<int>{33, 67, 100};
        QTest::newRow("split into 8") << int(Task::Split) << 8 << false
                                      << QList<int>{12, 25, 38, 50, 62, 75, 88, 100};
        QTest::newRow("join of 3") << int(Task::Join) << 3 << false << QList<int>{33, 67, 100};
        QTest::newRow("join of 3, deleting") << int(Task::Join) << 3 << true
                                             << QList<int>{33, 67, 100};
    }
    void runStartsAtTheFirstTickAndEndsWithItsResult() {
        QFETCH(int, kind);
        QFETCH(int, parts);
        QFETCH(bool, deleting);
        QFETCH(QList<int>, percents);
        Task task(Task::Kind(kind), parts);
        task.Check1.setChecked(deleting);
        auto window = task.NewWindow();
        Watch watch(window.get());
        QSignalSpy ticks(window->Timer1, &QTimer::timeout);
        int ticksAtOpening = -1;
        QStringList writtenAtOpening{"not seen"};
        bool modal = false;
        QTimer::singleShot(0, window.get(), [&] {
            ticksAtOpening = ticks.count();
            writtenAtOpening = task.Written();
            modal = QApplication::activeModalWidget() == window.get();
        });

        window->exec();

        QVERIFY(modal);
        QCOMPARE(ticksAtOpening, 0);
        QCOMPARE(writtenAtOpening, QStringList());
        QCOMPARE(watch.bar, Counted(parts, percents));
        QCOMPARE(watch.shown, QStringList{task.Result(false)});
        QCOMPARE(watch.openUnderMessage, QList<bool>{true});
        QVERIFY(!window->isVisible());
        QVERIFY(task.openfile.text().isEmpty());
        QVERIFY(task.savefile.text().isEmpty());
        task.CheckWritten(parts);
        if (task.kind == Task::Join) QCOMPARE(task.SplitFilesLeft(), deleting ? 0 : parts);
    }

    void stopWithinTheFirstSecondWritesNothing_data() { AddKindRows(); }
    void stopWithinTheFirstSecondWritesNothing() {
        QFETCH(int, kind);
        Task task(Task::Kind(kind), 3);
        auto window = task.NewWindow();
        Watch watch(window.get());
        QSignalSpy ticks(window->Timer1, &QTimer::timeout);
        int ticksAtStop = -1;
        QString barAfterStop;
        ProgressWindow* shown = window.get();
        QTimer::singleShot(0, shown, [&] {
            ticksAtStop = ticks.count();
            QTest::mouseClick(shown->Picture2, Qt::LeftButton);
            barAfterStop = shown->vbalProgressBar1->text();
        });

        window->exec();

        QCOMPARE(ticksAtStop, 0);
        // Even on a bar that has no value yet.
        QCOMPARE(barAfterStop, QString("Stopping..."));
        QVERIFY(window->StopRequested());
        QCOMPARE(watch.shown, QStringList{task.Result(true)});
        QCOMPARE(watch.bar, Progress());
        task.CheckWritten(0);
        if (task.kind == Task::Join) QCOMPARE(task.SplitFilesLeft(), 3);
        QVERIFY(task.openfile.text().isEmpty());
        QVERIFY(task.savefile.text().isEmpty());
    }

    // The click comes in after a file while the run, held on its own thread, has
    // not yet checked whether to stop. From the click until the run has stopped,
    // the window says it is stopping and Stop cannot be pressed again.
    void stopDuringTheRunIsTakenAtTheNextCheck_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("parts");
        QTest::newRow("split of 3, after file 0") << int(Task::Split) << 3;
        QTest::newRow("split of 2, after file 0: the last one too") << int(Task::Split) << 2;
        QTest::newRow("join of 3, after file 0") << int(Task::Join) << 3;
    }
    void stopDuringTheRunIsTakenAtTheNextCheck() {
        QFETCH(int, kind);
        QFETCH(int, parts);
        Task task(Task::Kind(kind), parts);
        auto window = task.NewWindow();
        Watch watch(window.get());
        ProgressWindow* shown = window.get();
        HeldRun held;
        window->SetHostWrapper(held.wrapper());
        struct Look {
            QString text;
            bool stopEnabled = true;
            Qt::CursorShape cursor = Qt::ArrowCursor;
            bool runGoesOn = false;
        };
        Look beforeClick, afterClick, atMessage;
        const auto look = [shown] {
            return Look{shown->vbalProgressBar1->text(), shown->Picture2->isEnabled(), shown->cursor().shape(),
                        shown->isVisible()};
        };
        watch.afterReport = [&, shown](int reports) {
            if (reports == 1)
                QTimer::singleShot(0, shown, [&, shown] {
                    beforeClick = look();
                    QTest::mouseClick(shown->Picture2, Qt::LeftButton);
                    // The run is held: it has not stopped yet.
                    afterClick = look();
                    held.Release();
                });
        };
        watch.onMessage = [&] { atMessage = look(); };

        window->exec();

        QVERIFY(window->StopRequested());
        QVERIFY(held.wasHeld);
        QCOMPARE(watch.bar.size(), 1);
        QCOMPARE(watch.shown, QStringList{task.Result(true)});
        task.CheckWritten(1);
        QCOMPARE(beforeClick.text, QString("1/%1").arg(parts));
        QVERIFY(beforeClick.stopEnabled);
        for (const Look& stopping : {afterClick, atMessage}) {
            QCOMPARE(stopping.text, QString("Stopping..."));
            QVERIFY(!stopping.stopEnabled);
            QCOMPARE(stopping.cursor, Qt::BusyCursor);
            QVERIFY(stopping.runGoesOn);
        }
    }

    // A key pressed for the window before it (the second Enter on the summary)
    // comes just as the progress window opens with Stop focused: Stop takes it only
    // once the user moved the focus there, or after a moment.
    void stopTakesKeysOnlyOnceTheUserCanMeanIt_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("afterAMoment");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("Enter as it opens") << QList<int>{Qt::Key_Return} << false << false;
        QTest::newRow("Space as it opens") << QList<int>{Qt::Key_Space} << false << false;
        QTest::newRow("Tab then Enter as it opens") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << false << true;
        QTest::newRow("Enter after a moment") << QList<int>{Qt::Key_Return} << true << true;
    }
    void stopTakesKeysOnlyOnceTheUserCanMeanIt() {
        QFETCH(QList<int>, keys);
        QFETCH(bool, afterAMoment);
        QFETCH(bool, stopped);
        Task task(Task::Split, 3);
        auto window = task.NewWindow();
        Watch watch(window.get());
        ProgressWindow* shown = window.get();
        QString focused;
        const auto press = [&, shown] {
            focused = shown->focusWidget() ? shown->focusWidget()->objectName() : QString();
            for (int key : keys) QTest::keyClick(shown->windowHandle(), Qt::Key(key));
        };
        QTimer::singleShot(0, shown, [&, shown] {
            // Started after the window's own wait for keys, it ends after it.
            if (afterAMoment)
                QTimer::singleShot(ProgressWindow::kKeysTakenAfterMs, shown, press);
            else
                press();
        });

        window->exec();

        QCOMPARE(focused, QString("Picture2"));
        QCOMPARE(window->StopRequested(), stopped);
        QCOMPARE(watch.shown, QStringList{task.Result(stopped)});
        task.CheckWritten(stopped ? 0 : 3);
    }

    // A tick comes after each file while the run goes on.
    void ticksDuringTheRunStartNothing_data() { AddKindRows(); }
    void ticksDuringTheRunStartNothing() {
        QFETCH(int, kind);
        Task task(Task::Kind(kind), 4);
        auto window = task.NewWindow();
        Watch watch(window.get());
        QTimer* timer = window->Timer1;
        HeldRun held(HeldRun::EveryReport);
        window->SetHostWrapper(held.wrapper());
        watch.afterReport = [timer, &held](int) {
            QTimerEvent tick(timer->timerId());
            QCoreApplication::sendEvent(timer, &tick);
            held.Release();
        };
        QSignalSpy ticks(timer, &QTimer::timeout);
        int ticksAtResult = -1;
        watch.onMessage = [&] { ticksAtResult = ticks.count(); };

        window->exec();

        QVERIFY2(ticksAtResult >= 4, qPrintable(QString::number(ticksAtResult)));
        QCOMPARE(watch.bar, Counted(4, {25, 50, 75, 100}));
        QCOMPARE(watch.shown, QStringList{task.Result(false)});
        task.CheckWritten(4);
    }

    void yieldLetsWaitingEventsThroughAndReturns() {
        Task task(Task::Join, 3);
        auto window = task.NewWindow();
        // No tick may start the run meanwhile: it is not this test's concern.
        window->Timer1->stop();
        bool ran = false;
        QTimer::singleShot(0, window.get(), [&] { ran = true; });
        window->YieldToEvents();
        QVERIFY(ran);
    }

    void clearInputsEmptiesBothPathBoxesOnly() {
        Task task(Task::Join, 3);
        task.Combo2.setCurrentText("4x");
        auto window = task.NewWindow();
        window->ClearInputs();
        QVERIFY(task.openfile.text().isEmpty());
        QVERIFY(task.savefile.text().isEmpty());
        QCOMPARE(task.Combo2.currentText(), QString("4x"));
    }

    void bytesFillTheBarWithinASplitFileFromTheRunsThread() {
        QLineEdit openfile("in"), savefile("out");
        ScriptedProgressWindow window(&openfile, &savefile, [](RunHost& host) {
            host.ReportBytes({250, 1000, 250, 3000});
            host.ShowMessage("in file 0");
            host.ReportProgress("1/3", 33);
            host.ShowMessage("file 0 done");
            host.ReportBytes({500, 1000, 1500, 3000});
            host.ShowMessage("in file 1");
            host.ReportBytes({1000, 1000, 2000, 3000});
            host.ReportProgress("2/3", 67);
            host.ShowMessage("file 1 done");
            host.ReportBytes({600, 1000, 2600, 3000});
            host.ShowMessage("in file 2");
            host.CloseWindow();
        });

        window.exec();

        QVERIFY(window.ranOffTheWindowThread);
        const auto& seen = window.atMessages;
        QCOMPARE(seen.size(), 5);
        const QList<QString> texts{"", "1/3", "1/3", "2/3", "2/3"};
        const QList<int> values{-1, 33, 33, 67, 67};
        const QList<double> fills{250.0 / 3000, 0.33, 1.5 / 3, 0.67, 2.6 / 3};
        for (int i = 0; i < seen.size(); ++i) {
            QCOMPARE(seen[i].text, texts[i]);
            QCOMPARE(seen[i].value, values[i]);
            QVERIFY2(qAbs(seen[i].fill - fills[i]) < 1e-9,
                     qPrintable(QString("%1: %2").arg(i).arg(seen[i].fill)));
            QVERIFY(FilledAt(seen[i].image, fills[i] - 0.03));
            QVERIFY(!FilledAt(seen[i].image, fills[i] + 0.03));
        }
        // The bar never went back while the files went on.
        for (int i = 1; i < seen.size(); ++i) QVERIFY(seen[i].fill >= seen[i - 1].fill);
    }

    // A screen reader reads the share of the run's bytes done, from 0 before the
    // first byte to 100, and never less than before: here split files of 4, 4
    // and 2 bytes in ten, whose "k/N" percents lag behind the bytes.
    void screenReadersReadTheShareOfTheRunsBytes() {
        QLineEdit openfile("in"), savefile("out");
        ScriptedProgressWindow window(&openfile, &savefile, [](RunHost& host) {
            host.ShowMessage("before the first byte");
            host.ReportBytes({1, 4, 1, 10});
            host.ShowMessage("a byte");
            host.ReportBytes({4, 4, 4, 10});
            host.ReportProgress("1/3", 33);
            host.ShowMessage("first file done");
            host.ReportBytes({3, 4, 7, 10});
            host.ShowMessage("within the second");
            host.ReportBytes({4, 4, 8, 10});
            host.ReportProgress("2/3", 67);
            host.ReportBytes({2, 2, 10, 10});
            host.ReportProgress("3/3", 100);
            host.ShowMessage("done");
            host.CloseWindow();
        });
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(window.vbalProgressBar1);
        QVERIFY(read && read->valueInterface());
        QCOMPARE(read->role(), QAccessible::ProgressBar);
        QCOMPARE(read->text(QAccessible::Name), QString("Splitting Progress"));
        QCOMPARE(read->valueInterface()->minimumValue().toInt(), 0);
        QCOMPARE(read->valueInterface()->maximumValue().toInt(), 100);

        window.exec();

        QList<int> values;
        for (const auto& seen : window.atMessages) values << seen.readValue;
        QCOMPARE(values, (QList<int>{0, 10, 40, 70, 100}));
        // The text a screen reader reads is the bar's.
        QCOMPARE(read->text(QAccessible::Value), QString("3/3"));
    }

    // The run's messages, clearing and closing wait for the window; its progress
    // does not.
    void messagesAndClosingWaitForTheWindowInTheirOrder() {
        QLineEdit openfile("in"), savefile("out");
        QStringList order;
        int stopsSeen = 0;
        std::atomic<bool> closed = false;
        {
            ScriptedProgressWindow window(&openfile, &savefile, [&](RunHost& host) {
                host.ReportProgress("1/2", 50);
                host.ShowMessage("first");
                order << "after first";
                stopsSeen += host.StopRequested() ? 1 : 0;
                host.YieldToEvents();
                host.ClearInputs();
                order << QString("after clearing: '%1'").arg(openfile.text());
                host.ShowMessage("second");
                host.CloseWindow();
                order << QString("after closing: %1").arg(closed ? "closed" : "open");
            });
            QObject::connect(&window, &QDialog::finished, [&] { closed = true; });
            QTimer::singleShot(0, &window,
                               [&] { QTest::mouseClick(window.Picture2, Qt::LeftButton); });

            window.exec();

            QCOMPARE(window.atMessages.size(), 2);
            QCOMPARE(window.atMessages[0].value, 50);
            // Stop was clicked before the report came: the bar says it is stopping.
            QCOMPARE(window.atMessages[0].text, QString("Stopping..."));
        }
        // The window, on closing, has waited for the end of its run.
        QCOMPARE(stopsSeen, 1);
        QCOMPARE(order, (QStringList{"after first", "after clearing: ''", "after closing: closed"}));
        QVERIFY(savefile.text().isEmpty());
    }

    // A split of large split files on a slow target: each takes long enough that
    // the window has to answer in the middle of one, and the stop comes there.
    void aLargeSplitRepaintsAndTakesStopWithinASplitFile() {
        const QString memory = "/dev/shm";
        const qint64 partLength = qint64(1) << 30;
        const QStorageInfo storage(memory);
        if (!storage.isValid() || storage.fileSystemType() != "tmpfs" ||
            storage.bytesAvailable() < 2 * partLength)
            QSKIP("needs a tmpfs at /dev/shm with 2 GiB free to hold a 1 GiB split file");
        QTemporaryDir folder(memory + "/kestrova-test-XXXXXX");
        QVERIFY(folder.isValid());
        QDir(folder.path()).mkdir("out");
        QFile source(folder.filePath("movie.avi"));
        // A file of holes: 3 GiB to split, but no memory until its copies are written.
        QVERIFY(source.open(QIODevice::WriteOnly) && source.resize(3 * partLength));
        source.close();
        QLineEdit openfile(source.fileName()), savefile(folder.filePath("out/movie.avi"));
        QComboBox Combo2;
        Combo2.addItem("5x");
        const PlanOutcome planned =
            PlanSplit({openfile.text().toStdString(), savefile.text().toStdString(),
                       SplitMode::ByCount, "", "KB", "3"},
                      ApplicationSplitPlan);
        QVERIFY2(planned.ok(), planned.Message.c_str());
        frmSplitProg window(nullptr, {&openfile, &savefile, &Combo2});
        Watch watch(&window);
        // The run waits within split file 0, after its first piece, until the
        // window has answered: however busy the machine, the answer comes in the
        // middle of the file. A window that never answers lets it go on in time.
        HeldRun held(HeldRun::WithinFirstFile);
        window.SetHostWrapper(held.wrapper());
        bool released = false;
        const auto release = [&] {
            if (!std::exchange(released, true)) held.Release();
        };
        QTimer::singleShot(kPatience, &window, release);

        // Split file 0 while it is written: under its temporary name until whole.
        auto copying = [&] {
            const QFileInfoList written =
                QDir(folder.filePath("out")).entryInfoList({".kestrova-*.tmp"}, QDir::Files | QDir::Hidden);
            const qint64 size = written.isEmpty() ? 0 : written.front().size();
            return watch.bar.isEmpty() && size > 0 && size < partLength;
        };
        // The run goes on only once the window has both drawn itself and taken the
        // click, whichever comes last: released earlier, it could finish the file first.
        bool stopClickedWhileCopying = false;
        bool clicked = false;
        bool paintedWhileCopying = false;
        bool waitingForPaint = false;
        EventSeen paints(&window, QEvent::Paint, [&] {
            if (!waitingForPaint) return;
            paintedWhileCopying = copying();
            waitingForPaint = false;
            if (clicked) release();
        });
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            // Clicked before the run is held, the stop would end the file before its first piece.
            if (!held.wasHeld || !copying()) return;
            poll.stop();
            // The window was covered and is shown again: it has to draw itself.
            waitingForPaint = true;
            window.update();
            QTest::mouseClick(window.Picture2, Qt::LeftButton);
            stopClickedWhileCopying = copying();
            clicked = true;
            if (!waitingForPaint) release();
        });
        poll.start();

        window.exec();

        QVERIFY(held.wasHeld);
        QVERIFY(stopClickedWhileCopying);
        QVERIFY(paintedWhileCopying);
        QCOMPARE(watch.shown, QStringList{"Split Stopped!"});
        // Stopped within split file 0, which goes with its temporary file.
        QCOMPARE(watch.bar, Progress());
        QCOMPARE(QDir(folder.filePath("out")).entryList(QDir::Files), (QStringList{"movie.avi.sha256"}));
        QCOMPARE(QDir(folder.filePath("out")).entryList({".kestrova-*.tmp"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void failedCopyEndsTheProgramAfterItsMessage_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("split into a missing folder")
            << "split-missing-folder" << "Unexpected Error while splitting. Application will close.";
        QTest::newRow("split at an unknown speed")
            << "split-unknown-speed" << "Unexpected Error while splitting. Application will close.";
        QTest::newRow("join at an unknown speed")
            << "join-unknown-speed" << "Unexpected Error while joining. Application will close.";
    }
    void failedCopyEndsTheProgramAfterItsMessage() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QTemporaryDir folder;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", QGuiApplication::platformName());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {kChildOption, failure, folder.path()});
        QVERIFY(child.waitForFinished(60000));

        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), kFailedCopyExitStatus);
        const QStringList said =
            QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(said, (QStringList{"message: " + message, "over the open progress window",
                                    "ending, with the progress window still open"}));
    }
};

// The program side of failedCopyEndsTheProgramAfterItsMessage: runs the failing
// copy and says on standard output what it saw. Whatever runs after the ending
// (exit handlers, destructors, the code after exec) would say so too.
static int EndOnFailedCopy(const QString& failure, const QString& folder) {
    std::atexit([] { std::puts("exit handlers ran"); });
    Task task(failure.startsWith("split") ? Task::Split : Task::Join, 3, folder);
    // A folder there when the split is planned, gone when it runs.
    if (failure.endsWith("missing-folder")) {
        QDir(task.folder.path()).mkpath("gone");
        task.savefile.setText(task.folder.filePath("gone/movie.avi"));
    }
    if (failure.endsWith("unknown-speed")) task.Combo2.setCurrentText("9x");
    auto window = task.NewWindow();
    if (failure.endsWith("missing-folder")) QDir(task.folder.filePath("gone")).removeRecursively();
    ProgressWindow* shown = window.get();
    DialogWatch<MessageDialog> messages([shown](MessageDialog* dialog) {
        std::printf("message: %s\n", qPrintable(dialog->Label2->text()));
        if (shown->isVisible()) std::puts("over the open progress window");
        QTest::mouseClick(dialog->Picture10, Qt::LeftButton);
    });
    window->SetProgramEnd([shown] {
        if (shown->isVisible() && !QApplication::activePopupWidget())
            std::puts("ending, with the progress window still open");
    });
    struct Said {
        ~Said() { std::puts("destructors ran"); }
    } said;
    window->exec();
    std::puts("the run returned");
    return 0;
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    if (argc == 4 && QByteArray(argv[1]) == kChildOption) return EndOnFailedCopy(argv[2], argv[3]);
    ProgressWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "progress_windows_test.moc"
