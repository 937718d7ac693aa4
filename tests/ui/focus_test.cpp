// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The keyboard comes back to the window that opened a dialog, every time the
// dialog closes: on a real X display with a window manager (run through
// with_window_manager.sh), with keys typed through the X server as a user's are.
#include "tests/ui/task_window_testing.h"
#include "ui/clickable_label.h"
#include "ui/clickable_text_box.h"
#include "ui/frmJoin.h"
#include "ui/frmSplit.h"
#include "ui/frmSplitProg.h"
#include "ui/frmSplitSummary.h"
#include "ui/message_dialog.h"

#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// How many times in a row each kind of dialog is closed.
constexpr int kRounds = 4;

QString Focused() {
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QString();
}

// Runs xdotool with `arguments`: its output, or nothing when it failed.
std::optional<QString> XdoTool(const QStringList& arguments) {
    QProcess tool;
    tool.start("xdotool", arguments);
    if (!tool.waitForFinished(kPatience) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// Presses keys (xdotool's names, separated by spaces) as the user does, through
// the X server, to whichever window has its keyboard focus.
void PressKeys(const QString& keys) {
    QVERIFY(XdoTool(QStringList{"key", "--delay", "20"} + keys.split(' ')));
}

// The window the window manager has made active, by its X window id.
WId XActiveWindow() {
    const std::optional<QString> active = XdoTool({"getactivewindow"});
    return active ? active->toULongLong() : 0;
}

// Whether `window` has the keyboard: the window manager's active window, and the
// toolkit's, with no dialog in front.
bool HasTheKeyboard(QWidget* window) {
    return QApplication::activeWindow() == window && !QApplication::activeModalWidget() &&
           XActiveWindow() == window->winId();
}

// Answers each dialog of type D with `keys`, typed once it has the keyboard, and
// counts them.
template <class D>
struct KeyboardAnswer {
    explicit KeyboardAnswer(QString keys)
        : watch([this, keys](D* dialog) {
              ++seen;
              QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == dialog &&
                                           XActiveWindow() == dialog->winId(),
                                       kPatience);
              PressKeys(keys);
              QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kPatience);
          }) {}
    int seen = 0;
    DialogWatch<D> watch;
};

} // namespace

class FocusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X display (with_window_manager.sh)");
        if (QStandardPaths::findExecutable("xdotool").isEmpty()) QSKIP("xdotool is not installed");
    }

    // A refusal's message, closed with Enter: the window that opened it has the
    // keyboard again, and its next key (Tab back from Start) is taken there.
    void refusalMessagesGiveTheKeyboardBack_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("split") << "split";
        QTest::newRow("join") << "join";
    }
    void refusalMessagesGiveTheKeyboardBack() {
        QFETCH(QString, window);
        std::unique_ptr<MainWindow> shown;
        if (window == "split") shown = std::make_unique<frmSplit>();
        if (window == "join") shown = std::make_unique<frmJoin>();
        shown->show();
        QVERIFY(QTest::qWaitForWindowActive(shown.get(), kPatience));
        QTRY_VERIFY_WITH_TIMEOUT(HasTheKeyboard(shown.get()), kPatience);
        KeyboardAnswer<MessageDialog> messages("Return");
        auto* start = shown->findChild<ClickableLabel*>("Picture11");

        for (int round = 1; round <= kRounds; ++round) {
            start->setFocus(Qt::TabFocusReason);
            PressKeys("space"); // Start, with nothing filled in
            QTRY_COMPARE_WITH_TIMEOUT(messages.seen, round, kPatience);
            QTRY_VERIFY2_WITH_TIMEOUT(HasTheKeyboard(shown.get()),
                                      qPrintable(QString("round %1").arg(round)), kPatience);
            QCOMPARE(Focused(), QString("Picture11"));
            PressKeys("shift+Tab");
            QTRY_COMPARE_WITH_TIMEOUT(Focused(), QString("Combo2"), kPatience);
        }
        QVERIFY(!messages.watch.leftOpen);
    }

    // A whole split by the keyboard: Start, Enter on the summary, the progress
    // window, Enter on "Split Complete!". The split window has the keyboard
    // afterwards, and the size typed next lands in its size box.
    void aSplitGivesTheKeyboardBackToItsWindow() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString source = folder.filePath("movie.avi");
        WriteBytes(source, SomeBytes(3 * 1024));
        frmSplit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window, kPatience));
        QTRY_VERIFY_WITH_TIMEOUT(HasTheKeyboard(&window), kPatience);
        KeyboardAnswer<frmSplitSummary> summaries("Return");
        KeyboardAnswer<MessageDialog> messages("Return");
        int progressWindows = 0;
        WhenShown<frmSplitProg> progress([&](frmSplitProg*) { ++progressWindows; });

        for (int round = 1; round <= kRounds; ++round) {
            window.openfile->setText(source);
            window.savefile->setText(folder.filePath(QString("out%1/").arg(round)));
            QVERIFY(QDir(folder.path()).mkdir(QString("out%1").arg(round)));
            window.splsize->setText("1");
            window.Picture11->setFocus(Qt::TabFocusReason);
            PressKeys("space");
            QTRY_COMPARE_WITH_TIMEOUT(messages.seen, round, kPatience);
            QTRY_VERIFY2_WITH_TIMEOUT(HasTheKeyboard(&window),
                                      qPrintable(QString("round %1").arg(round)), kPatience);
            QCOMPARE(summaries.seen, round);
            QCOMPARE(progressWindows, round);
            QVERIFY(QFile::exists(folder.filePath(QString("out%1/movie.avi.0002").arg(round))));
            // The window is ready for the next split, and takes its keys.
            QCOMPARE(Focused(), QString("splsize"));
            PressKeys("2 5");
            QTRY_COMPARE_WITH_TIMEOUT(window.splsize->text(), QString("25"), kPatience);
        }
        QVERIFY(!summaries.watch.leftOpen && !messages.watch.leftOpen);
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    FocusTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "focus_test.moc"
