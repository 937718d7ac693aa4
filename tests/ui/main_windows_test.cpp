// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The main menu and the three task windows, clicked as a user would: the notice
// after start, opening and closing task windows, Exit, the header and the links.
#include "core/platform/text_helpers.h"
#include "tests/ui/window_testing.h"
#include "ui/clickable_label.h"
#include "ui/frmChecksum.h"
#include "ui/frmJoin.h"
#include "ui/frmJoinMsg.h"
#include "ui/frmNotice.h"
#include "ui/frmSplit.h"
#include "ui/frmSplitMsg.h"
#include "ui/frmStart.h"
#include "ui/maker_website.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QtTest>

#include <memory>

using namespace kestrova;
using kestrova::testing::DialogWatch;
using kestrova::testing::kPatience;
using kestrova::testing::TextPlace;

namespace {

// Collects the visible main windows other than the menu. The cast gives null for top-level widgets
// of another type, such as drop-down lists, and so filters them out.
QList<MainWindow*> VisibleTaskWindows(const frmStart& menu) {
    QList<MainWindow*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        if (window && window != &menu && window->isVisible()) found.append(window);
    }
    return found;
}

QString Today() { return QString::fromStdString(DateCaption()); }

void Click(QWidget* control) {
    // On a null control this records the failure and returns from Click only. The calling test
    // runs on, so callers still check what the click should have brought about.
    QVERIFY2(control, "no such control");
    QTest::mouseClick(control, Qt::LeftButton);
}

// Receives what the program hands to the web browser.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // The desktop services find this slot by its name, given as the string "open" at registration.
    // Renaming it or changing its parameter breaks the link without a compile error.
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

// Qt Test calls init before and cleanup after each test function, and again for each data row, so
// every row works on a fresh menu whose notice has already been dismissed. What can only be seen
// during start-up is stored in the fields and checked later by the tests.
class MainWindowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DialogWatch<frmNotice>> notices;
    std::unique_ptr<frmStart> menu;
    // What the start-up showed of the notice.
    bool timerRunningAtLoad = false;
    // Starts at -1 so that a value never taken cannot pass for the expected 0.
    int noticesBeforeEvents = -1;
    bool menuVisibleUnderNotice = false;
    QWidget* noticeParent = nullptr;
    bool noticeModal = false;
    QString dateAtStart;

    // Opens a task window from the menu item and returns it.
    MainWindow* Open(const char* item) {
        // The click is handled before it returns, so the windows can be listed at once without
        // waiting. Exactly one visible task window counts as success; none or several give null,
        // which the tests check.
        Click(menu->findChild<QWidget*>(item));
        const QList<MainWindow*> windows = VisibleTaskWindows(*menu);
        return windows.size() == 1 ? windows.front() : nullptr;
    }

private slots:
    // Every test starts the program as its start routine does and dismisses the notice.
    void init() {
        // The watcher has to exist before the menu is shown, or the notice could come up with
        // nobody to dismiss it. The handler notes the state while the notice is still open, since
        // nothing of it can be asked afterwards, and then clicks it away.
        notices = std::make_unique<DialogWatch<frmNotice>>([this](frmNotice* notice) {
            menuVisibleUnderNotice = menu->isVisible();
            noticeParent = notice->parentWidget();
            noticeModal = notice->isModal();
            Click(notice->Picture10);
        });
        // The date is read before and after the window is built. If midnight falls in between, the
        // label may show either day and both are accepted.
        const QString before = Today();
        menu = std::make_unique<frmStart>();
        dateAtStart = menu->Label3->text();
        QVERIFY(dateAtStart == before || dateAtStart == Today());
        // Read before the menu is shown and before events are processed, so it tells that building
        // the window is what starts the timer.
        timerRunningAtLoad = menu->Timer1->isActive();
        menu->show();
        // Taken after show() but before the event loop gets a turn. The first test expects 0 here,
        // meaning the notice comes from the timer and not from show() itself.
        noticesBeforeEvents = notices->shown;
        QTRY_COMPARE_WITH_TIMEOUT(notices->shown, 1, kPatience);
        // The count can reach 1 while the notice is still closing. A test that clicked the menu
        // then would find it blocked by the modal dialog.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kPatience);
    }

    void cleanup() {
        // Found first, deleted after: a window takes its own top-level widgets (the
        // lists of its drop-downs) with it.
        QList<QPointer<QWidget>> taskWindows;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<MainWindow*>(widget) && widget != menu.get()) taskWindows.append(widget);
        // Deleting one window may take another in the list with it. The QPointer is then null, and
        // deleting null does nothing.
        for (const QPointer<QWidget>& window : taskWindows) delete window.data();
        menu.reset();
        notices.reset();
    }

    void noticeAppearsOnceOverTheMenuAfterStart() {
        QVERIFY(timerRunningAtLoad);
        QCOMPARE(menu->Timer1->interval(), 50);
        QCOMPARE(noticesBeforeEvents, 0);
        QVERIFY(menuVisibleUnderNotice);
        QCOMPARE(noticeParent, menu.get());
        QVERIFY(noticeModal);
        QVERIFY(!notices->leftOpen);
        QVERIFY(!menu->Timer1->isActive());

        // A round trip through a task window shows the menu a second time. That must neither start
        // the timer again nor bring up a second notice.
        MainWindow* window = Open("Picture5");
        QVERIFY(window);
        window->close();
        QVERIFY(menu->isVisible());
        // Gives pending events a chance to run, so that a timer or notice set off by the return
        // would be noticed below.
        QCoreApplication::processEvents();
        QVERIFY(!menu->Timer1->isActive());
        QCOMPARE(notices->shown, 1);
    }

    void menuItemOpensTaskWindowAndClosingBringsMenuBack_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("pageTitle");
        // The class names carry the namespace because the meta-object reports the qualified name.
        // Image and caption of a menu item are separate widgets, so each gets a row.
        QTest::newRow("Split image") << "Picture5" << "kestrova::frmSplit" << "Split Files";
        QTest::newRow("Split caption") << "Label5" << "kestrova::frmSplit" << "Split Files";
        QTest::newRow("Join image") << "Picture6" << "kestrova::frmJoin" << "Join Files";
        QTest::newRow("Join caption") << "Label6" << "kestrova::frmJoin" << "Join Files";
        QTest::newRow("Checksum image") << "Picture7" << "kestrova::frmChecksum" << "Checksum";
        QTest::newRow("Checksum caption") << "Label4" << "kestrova::frmChecksum" << "Checksum";
    }
    void menuItemOpensTaskWindowAndClosingBringsMenuBack() {
        QFETCH(QString, item);
        QFETCH(QString, windowClass);
        QFETCH(QString, pageTitle);
        const QPoint menuPlace = menu->pos();

        // The Latin-1 copy is a temporary that lives until the end of this statement, long enough
        // for Open to use the pointer.
        QPointer<MainWindow> window = Open(item.toLatin1().constData());
        QVERIFY(window);
        QCOMPARE(QString(window->metaObject()->className()), windowClass);
        // The page title is named "Label2(1)" in the task windows but "Label2" in the menu, so a
        // lookup must use the name that fits the window.
        QCOMPARE(window->findChild<QLabel*>("Label2(1)")->text(), pageTitle);
        QVERIFY(!menu->isVisible());

        window->close();
        // The menu has to be back as soon as close() returns, whereas the task window may be
        // destroyed later from the event loop. That is why only the check on the pointer waits.
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->pos(), menuPlace);
        // Compared with the text from start-up and not with today, so the returning menu must keep
        // its header even if midnight has passed.
        QCOMPARE(menu->Label3->text(), dateAtStart);
        QTRY_VERIFY_WITH_TIMEOUT(!window, kPatience);
        QVERIFY(VisibleTaskWindows(*menu).isEmpty());
    }

    void reopenedTaskWindowStartsFromDesign_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("pageTitle");
        QTest::newRow("Split") << "Picture5" << "Split Files";
        QTest::newRow("Join") << "Picture6" << "Join Files";
        QTest::newRow("Checksum") << "Picture7" << "Checksum";
    }
    // Changes two texts in the first window and closes it. A second window without the changes
    // shows that a new one was built and the old one was not merely hidden and shown again.
    void reopenedTaskWindowStartsFromDesign() {
        QFETCH(QString, item);
        QFETCH(QString, pageTitle);
        QPointer<MainWindow> first = Open(item.toLatin1().constData());
        QVERIFY(first);
        first->findChild<QLabel*>("Label2(1)")->setText("changed");
        first->Label3->setText("changed");
        first->close();
        // Waiting for the destruction makes sure the second window cannot be the first one.
        QTRY_VERIFY_WITH_TIMEOUT(!first, kPatience);

        MainWindow* second = Open(item.toLatin1().constData());
        QVERIFY(second);
        QCOMPARE(second->findChild<QLabel*>("Label2(1)")->text(), pageTitle);
        QVERIFY(second->Label3->text() != "changed");
        second->close();
    }

    void exitEndsTheProgram_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("Exit image") << "Picture10";
        QTest::newRow("Exit caption") << "Label7";
        // An empty name stands for closing the window itself instead of clicking a control in it.
        QTest::newRow("close button") << "";
    }
    void exitEndsTheProgram() {
        QFETCH(QString, control);
        QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);
        // The zero timer fires only once exec() is running. Closing the menu before that would
        // leave the loop waiting for an event that had already passed.
        QTimer::singleShot(0, menu.get(), [&] {
            if (control.isEmpty())
                menu->close();
            else
                Click(menu->findChild<QWidget*>(control));
        });
        // Only a program that does not end runs into this.
        QTimer stuck;
        stuck.setSingleShot(true);
        connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        // After 30 seconds the loop is left with code 1, so the comparison with 0 below fails
        // instead of the test hanging.
        stuck.start(30000);

        // Qt leaves the loop with 0 when the last window closes, so this also shows that no other
        // window kept the program alive.
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(lastWindowClosed.count(), 1);
        // Closing does not delete this menu, which the fixture owns, so it can still be asked
        // here.
        QVERIFY(!menu->isVisible());
    }

    void everyMainWindowShowsTodayInItsHeader_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("pageTitleLabel");
        QTest::addColumn<QString>("pageTitle");
        QTest::newRow("frmStart") << "" << "Label2" << "Main Menu";
        QTest::newRow("frmSplit") << "Picture5" << "Label2(1)" << "Split Files";
        QTest::newRow("frmJoin") << "Picture6" << "Label2(1)" << "Join Files";
        QTest::newRow("frmChecksum") << "Picture7" << "Label2(1)" << "Checksum";
    }
    void everyMainWindowShowsTodayInItsHeader() {
        QFETCH(QString, item);
        QFETCH(QString, pageTitleLabel);
        QFETCH(QString, pageTitle);
        const QString before = Today();
        // An empty item means the menu itself is the window under test; otherwise the item is
        // clicked to open one.
        MainWindow* window = item.isEmpty() ? menu.get() : Open(item.toLatin1().constData());
        QVERIFY(window);
        const QString date = window->Label3->text();
        QVERIFY2(date == before || date == Today(), qPrintable(date));
        QVERIFY(!date.isEmpty());
        // Right-aligned: the date ends where the line under the title ends.
        QCOMPARE(window->Label3->geometry().right() + 1, (7860 + 660) / 15);
        QCOMPARE(window->findChild<QLabel*>(pageTitleLabel)->text(), pageTitle);
        QCOMPARE(window->windowTitle(), QString("Kestrova!"));
        QVERIFY(!window->windowIcon().isNull());
        // The label shows the host name only, while a click on it opens the full web address.
        QCOMPARE(window->findChild<QLabel*>("Label15")->text(), MakerHostName());
        if (window != menu.get()) window->close();
    }

    void webLinksOpenTheMakersAddress_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("link");
        QTest::newRow("menu header") << "" << "Label15";
        QTest::newRow("menu footer") << "" << "Label8";
        QTest::newRow("split header") << "Picture5" << "Label15";
        QTest::newRow("join header") << "Picture6" << "Label15";
        QTest::newRow("checksum header") << "Picture7" << "Label15";
    }
    void webLinksOpenTheMakersAddress() {
        QFETCH(QString, item);
        QFETCH(QString, link);
        Browser browser;
        const QString scheme = QUrl(MakerWebAddress()).scheme();
        // Sends addresses with this scheme to the local receiver, so no real browser starts. The
        // scheme is taken from the address itself and so follows a change of it.
        QDesktopServices::setUrlHandler(scheme, &browser, "open");
        // Does nothing with a dialog but count it. A successful link must not bring up a message,
        // so the count is expected to stay 0.
        DialogWatch<DialogWindow> messages([](DialogWindow*) {});
        MainWindow* window = item.isEmpty() ? menu.get() : Open(item.toLatin1().constData());
        QVERIFY(window);

        Click(window->findChild<QWidget*>(link));
        // The handler is global to the application and points at a local object, so it is taken
        // off before the results are checked; a failed check leaves the function at once.
        QDesktopServices::unsetUrlHandler(scheme);

        // Comparing the whole list also catches a click that opens the address twice.
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(MakerWebAddress())});
        QCOMPARE(messages.shown, 0);
        QVERIFY(window->isVisible());
        if (window != menu.get()) window->close();
    }

    void aLinkWithoutBrowserSaysSoInTheWindowsMessageDialog_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("dialogClass");
        QTest::newRow("menu footer") << "" << "Label8" << "kestrova::frmSplitMsg";
        QTest::newRow("split") << "Picture5" << "Label15" << "kestrova::frmSplitMsg";
        QTest::newRow("join") << "Picture6" << "Label15" << "kestrova::frmJoinMsg";
        QTest::newRow("checksum") << "Picture7" << "Label15" << "kestrova::frmSplitMsg";
    }
    void aLinkWithoutBrowserSaysSoInTheWindowsMessageDialog() {
        if (QGuiApplication::platformName() != "offscreen")
            QSKIP("only the offscreen platform is sure to have no browser");
        QFETCH(QString, item);
        QFETCH(QString, link);
        QFETCH(QString, dialogClass);
        MainWindow* window = item.isEmpty() ? menu.get() : Open(item.toLatin1().constData());
        QVERIFY(window);
        QString shownClass, shownText;
        // Watches the type shared by both message classes, so the handler runs whichever one
        // appears and the class name tells them apart. Name and text are copied before the click
        // that dismisses the dialog.
        DialogWatch<MessageDialog> messages([&](MessageDialog* dialog) {
            shownClass = dialog->metaObject()->className();
            shownText = dialog->Label2->text();
            Click(dialog->Picture10);
        });

        // Has to be set before the click. It swallows the expected warning and also demands it:
        // the test fails if no warning containing "openUrl" arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("openUrl"));
        Click(window->findChild<QWidget*>(link));

        // There is no wait before this check, so the dialog must have opened and been dismissed
        // within the click.
        QCOMPARE(messages.shown, 1);
        QVERIFY(!messages.leftOpen);
        QCOMPARE(shownClass, dialogClass);
        QCOMPARE(shownText, MakerWebsiteFailedMessage());
        QVERIFY(window->isVisible());
        if (window != menu.get()) window->close();
    }

    void menuFollowsItsDesign_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("pixels"); // an empty size: sized to its text, place only
        // At 774 pixels this is wider than the 623 of the window, and the frame cuts off the rest.
        QTest::newRow("Picture1") << "Picture1" << QRect(0, 0, 774, 65);
        QTest::newRow("Picture2") << "Picture2" << QRect(16, 12, 48, 48);
        QTest::newRow("Label1") << "Label1" << QRect(70, 12, 0, 0);
        QTest::newRow("Label16") << "Label16" << QRect(477, 20, 0, 0);
        QTest::newRow("Label15") << "Label15" << QRect(429, 36, 0, 0);
        QTest::newRow("Picture4") << "Picture4" << QRect(-13, 65, 808, 7);
        QTest::newRow("Label2") << "Label2" << QRect(50, 96, 0, 0);
        // Its right end is 48 + 520 = 568, the same as (7860 + 660) / 15, where the header test
        // expects the date to end.
        QTest::newRow("Picture3") << "Picture3" << QRect(48, 126, 520, 7);
        QTest::newRow("Picture5") << "Picture5" << QRect(118, 187, 48, 48);
        QTest::newRow("Label5") << "Label5" << QRect(176, 193, 0, 0);
        QTest::newRow("Picture6") << "Picture6" << QRect(370, 187, 48, 48);
        QTest::newRow("Label6") << "Label6" << QRect(423, 193, 0, 0);
        QTest::newRow("Picture7") << "Picture7" << QRect(122, 335, 48, 48);
        QTest::newRow("Label4") << "Label4" << QRect(176, 333, 0, 0);
        QTest::newRow("Picture10") << "Picture10" << QRect(370, 335, 48, 48);
        QTest::newRow("Label7") << "Label7" << QRect(423, 333, 0, 0);
        QTest::newRow("Picture9") << "Picture9" << QRect(-13, 458, 808, 7);
        // Its lower edge is 460 + 37 = 497, exactly the height of the window.
        QTest::newRow("Picture8") << "Picture8" << QRect(0, 460, 774, 37);
        QTest::newRow("Label8") << "Label8" << QRect(56, 9, 0, 0);
    }
    void menuFollowsItsDesign() {
        QFETCH(QString, control);
        QFETCH(QRect, pixels);
        auto* widget = menu->findChild<QWidget*>(control);
        QVERIFY(widget);
        QCOMPARE(TextPlace(widget), pixels.topLeft());
        // A row with size 0 by 0 counts as empty and has only its place checked, because the size
        // of a text label depends on the font.
        if (!pixels.size().isEmpty()) QCOMPARE(widget->size(), pixels.size());
        // Text labels are QLabels too but have no picture, so only rows with a size must have a
        // pixmap.
        if (auto* image = qobject_cast<QLabel*>(widget); image && !pixels.size().isEmpty())
            QVERIFY(!image->pixmap().isNull());
    }

    void mainWindowsShareFrameColoursAndFonts() {
        QCOMPARE(menu->size(), QSize(623, 497));
        // QRect::bottom() is top + height - 1, here 460 + 37 - 1 = 496, so 1 is added to compare
        // with the height of 497.
        QCOMPARE(menu->Picture8->geometry().bottom() + 1, menu->height());
        const Qt::WindowFlags flags = menu->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // Fixed: the design does not re-lay its controls out for another size.
        QCOMPARE(menu->minimumSize(), QSize(623, 497));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(menu->maximumSize(), QSize(623, 497));
        QCOMPARE(menu->palette().color(QPalette::Window), QColor(90, 126, 220));
        QCOMPARE(menu->Picture1->palette().color(QPalette::Window), QColor(0, 47, 155));
        QCOMPARE(menu->Picture8->palette().color(QPalette::Window), QColor(0, 47, 155));
        for (QLabel* label : {menu->Label1, menu->Label2, menu->Label3, menu->Label16})
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 255, 255));
        QCOMPARE(menu->Label1->font().family(), QString("Verdana"));
        // Read as a fraction because the whole-number getter would lose the .75. At 96 dpi the
        // size is 21.75 * 96 / 72 = 29 pixels.
        QCOMPARE(menu->Label1->font().pointSizeF(), 21.75);
        QVERIFY(menu->Label1->font().bold());
        QVERIFY(menu->Label15->font().underline());
        QCOMPARE(menu->Label15->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(menu->Label5->cursor().shape(), Qt::PointingHandCursor);

        // The resized frame moves nothing.
        const QPoint item = menu->Picture5->pos();
        // The limits checked above hold this request to 623 by 497, and the menu item must stay
        // where it was.
        menu->resize(800, 600);
        QCOMPARE(menu->Picture5->pos(), item);
    }
};

// Supplies main(): it creates the QApplication, sets 96 dpi and runs the private slots of the
// class, which the pixel checks above depend on.
QTEST_MAIN(MainWindowsTest)
#include "main_windows_test.moc"
