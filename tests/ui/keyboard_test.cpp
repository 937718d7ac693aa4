// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program from the keyboard alone, and as a screen reader sees it.
#include "tests/ui/task_window_testing.h"
#include "ui/clickable_label.h"
#include "ui/frmChecksum.h"
#include "ui/frmJoin.h"
#include "ui/frmNotice.h"
#include "ui/frmSplit.h"
#include "ui/frmStart.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Gives the object name of the widget that has the keyboard focus, or an empty string when none
// has it, so a lost focus shows up as a failed comparison and not as a null dereference.
QString Focused() {
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QString();
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // Plays one session without the mouse: dismiss the notice, open the split window with Space,
    // Tab through it, close it, then leave from the menu with Return. Keys go to the window handle
    // and not to a chosen widget, so Qt itself routes them to whatever has the focus.
    void fromStartUpToStartAndExitByKeyboardAlone() {
        int notices = 0;
        DialogWatch<frmNotice> notice([&](frmNotice* shown) {
            ++notices;
            QTest::keyClick(shown->windowHandle(), Qt::Key_Return);
        });
        // Closing deletes the menu because of the attribute below, which sets this QPointer to
        // null. The last step waits for exactly that.
        QPointer<frmStart> menu = new frmStart;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->show();
        QTRY_COMPARE_WITH_TIMEOUT(notices, 1, kPatience);
        // The counter rises inside the handler, before the dialog has finished closing, so the end
        // of the modal state needs its own wait.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kPatience);
        QVERIFY(!notice.leftOpen);
        // What a desktop's window manager does for the window left on top.
        menu->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == menu, kPatience);

        QCOMPARE(Focused(), QString("Picture5"));
        QTest::keyClick(menu->windowHandle(), Qt::Key_Space);
        frmSplit* split = Shown<frmSplit>();
        QVERIFY(split);
        split->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == split, kPatience);
        // The list starts with the focus before the first Tab, so the initial focus is checked as
        // well.
        QStringList path{Focused()};
        // The limit of 12 turns a broken tab order into a failed comparison instead of an endless
        // loop. The expected path has nine names, the first without a key, so eight Tabs are
        // enough.
        for (int tab = 0; tab < 12 && Focused() != "Picture11"; ++tab) {
            QTest::keyClick(split->windowHandle(), Qt::Key_Tab);
            path << Focused();
        }
        QCOMPARE(path, (QStringList{"openfile", "Picture5", "savefile", "Picture8", "splsize",
                                    "Combo1", "splnum", "Combo2", "Picture11"}));
        split->close();
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kPatience);
        menu->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == menu, kPatience);

        for (int tab = 0; tab < 8 && Focused() != "Picture10"; ++tab)
            QTest::keyClick(menu->windowHandle(), Qt::Key_Tab);
        QCOMPARE(Focused(), QString("Picture10"));
        QTest::keyClick(menu->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!menu, kPatience);
    }

    void controlsAreNamedForScreenReaders_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("frmStart") << "frmStart";
        QTest::newRow("frmSplit") << "frmSplit";
        QTest::newRow("frmJoin") << "frmJoin";
        QTest::newRow("frmChecksum") << "frmChecksum";
    }
    void controlsAreNamedForScreenReaders() {
        QFETCH(QString, kind);
        std::unique_ptr<MainWindow> window;
        if (kind == "frmStart") window = std::make_unique<frmStart>();
        if (kind == "frmSplit") window = std::make_unique<frmSplit>();
        if (kind == "frmJoin") window = std::make_unique<frmJoin>();
        if (kind == "frmChecksum") window = std::make_unique<frmChecksum>();
        // A row whose kind matches none of the names above leaves the pointer null and stops here.
        QVERIFY(window);
        int buttons = 0;
        for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
            // The window is not shown in this test, so isVisibleTo asks whether the box would be
            // visible if it were. The line edit inside an editable combo box is part of that
            // control and is passed over.
            if (!box->isVisibleTo(window.get()) || qobject_cast<QComboBox*>(box->parent())) continue;
            QAccessibleInterface* named = QAccessible::queryAccessibleInterface(box);
            QVERIFY2(!named->text(QAccessible::Name).isEmpty(), qPrintable(box->objectName()));
        }
        for (ClickableLabel* label : window->findChildren<ClickableLabel*>()) {
            // A label that takes no focus is out of reach of the keyboard and is treated as plain
            // text.
            if (label->focusPolicy() == Qt::NoFocus) continue;
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(label);
            QVERIFY(control);
            const bool link = label == window->Label15 || label->objectName() == "Label8";
            QVERIFY2(control->role() == (link ? QAccessible::Link : QAccessible::Button), qPrintable(label->objectName()));
            QVERIFY2(!control->text(QAccessible::Name).isEmpty(), qPrintable(label->objectName()));
            QVERIFY(control->actionInterface());
            control->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
            buttons += link ? 0 : 1;
        }
        // The exact count catches a control that lost its focus policy, which the loop would skip
        // without a complaint. Links are left out of it.
        QCOMPARE(buttons, kind == "frmStart" ? 4 : 3);
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Fixes the logical resolution at 96 dpi, so point sizes give the same pixels whatever the
    // screen reports.
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    KeyboardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "keyboard_test.moc"
