// The split and join progress windows: their layout, the run that the first tick
// of their timer starts (once), the bar, Stop, the result message over the
// window, and the end of the program after a failed copy.
#include "core/split_planning.h"
#include "tests/ui/task_window_testing.h"
#include "tests/ui/window_testing.h"
#include "ui/clickable_label.h"
#include "ui/frmJoinProg.h"
#include "ui/frmSplitProg.h"
#include "ui/message_dialog.h"
#include "ui/split_plan_record.h"
#include "ui/text_progress_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

using namespace kestrova;
using kestrova::testing::DialogWatch;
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

    // What the run has written: the split files, or the joined file.
    QStringList Written() const {
        return QDir(folder.filePath("out")).entryList(QDir::Files, QDir::Name);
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
            if (done > 0) expected << "movie.avi";
            QCOMPARE(Written(), expected);
            if (done > 0)
                QCOMPARE(ReadBytes(folder.filePath("out/movie.avi")),
                         source.left(done * (source.size() / parts)));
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

const char* const kChildOption = "--end-on-failed-copy";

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
        ProgressWindow* shown = window.get();
        QTimer::singleShot(0, shown, [&] {
            ticksAtStop = ticks.count();
            QTest::mouseClick(shown->Picture2, Qt::LeftButton);
        });

        window->exec();

        QCOMPARE(ticksAtStop, 0);
        QVERIFY(window->StopRequested());
        QCOMPARE(watch.shown, QStringList{task.Result(true)});
        QCOMPARE(watch.bar, Progress());
        task.CheckWritten(0);
        if (task.kind == Task::Join) QCOMPARE(task.SplitFilesLeft(), 3);
        QVERIFY(task.openfile.text().isEmpty());
        QVERIFY(task.savefile.text().isEmpty());
    }

    // The click comes in while the run lets events through after a file.
    void stopDuringTheRunIsTakenAtTheNextCheck_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("written");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("split of 3, after file 0") << int(Task::Split) << 3 << 1 << true;
        QTest::newRow("split of 2, after file 0: the last is written") << int(Task::Split) << 2 << 2
                                                                      << false;
        QTest::newRow("join of 3, after file 0") << int(Task::Join) << 3 << 1 << true;
    }
    void stopDuringTheRunIsTakenAtTheNextCheck() {
        QFETCH(int, kind);
        QFETCH(int, parts);
        QFETCH(int, written);
        QFETCH(bool, stopped);
        Task task(Task::Kind(kind), parts);
        auto window = task.NewWindow();
        Watch watch(window.get());
        ProgressWindow* shown = window.get();
        watch.afterReport = [shown](int reports) {
            if (reports == 1)
                QTimer::singleShot(0, shown, [shown] {
                    QTest::mouseClick(shown->Picture2, Qt::LeftButton);
                });
        };

        window->exec();

        QVERIFY(window->StopRequested());
        QCOMPARE(watch.bar.size(), written);
        QCOMPARE(watch.shown, QStringList{task.Result(stopped)});
        task.CheckWritten(written);
    }

    // Each file takes longer than a tick: a tick is waiting whenever the run lets
    // events through.
    void ticksDuringTheRunStartNothing_data() { AddKindRows(); }
    void ticksDuringTheRunStartNothing() {
        QFETCH(int, kind);
        Task task(Task::Kind(kind), 4);
        auto window = task.NewWindow();
        Watch watch(window.get());
        QTimer* timer = window->Timer1;
        watch.afterReport = [timer](int) {
            QCoreApplication::postEvent(timer, new QTimerEvent(timer->timerId()));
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

    void failedCopyEndsTheProgramAfterItsMessage_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("split into a missing folder")
            << "split-missing-folder" << "Unexpected Error while splitting. Application will close.";
        QTest::newRow("split at an unknown speed")
            << "split-unknown-speed" << "Unexpected Error while splitting. Application will close.";
        QTest::newRow("join into a missing folder")
            << "join-missing-folder" << "Unexpected Error while joining. Application will close.";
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
    if (failure.endsWith("missing-folder")) task.savefile.setText(task.folder.filePath("gone/movie.avi"));
    if (failure.endsWith("unknown-speed")) task.Combo2.setCurrentText("9x");
    auto window = task.NewWindow();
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
