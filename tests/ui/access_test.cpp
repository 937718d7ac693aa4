// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The windows for the keyboard and for screen readers: results that are read
// but not typed over, splitting by number from the keyboard, the focus shown
// wherever it is, and what the toolkit tells a screen reader of each window.
#include "tests/ui/task_window_testing.h"
#include "ui/check_box.h"
#include "ui/clickable_label.h"
#include "ui/clickable_text_box.h"
#include "ui/controls.h"
#include "ui/frmChecksum.h"
#include "ui/frmJoin.h"
#include "ui/frmJoinMsg.h"
#include "ui/frmJoinSummary.h"
#include "ui/frmSplit.h"
#include "ui/frmSplitMsg.h"
#include "ui/frmSplitProg.h"
#include "ui/frmSplitSummary.h"
#include "ui/frmStart.h"
#include "ui/text_progress_bar.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

QString Focused() {
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QString();
}

// Presses `key` as the user does: to the window, which hands it to its focus.
void Press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

void Type(QWidget* window, const QString& text) {
    for (QChar c : text) QTest::keyClick(window->windowHandle(), c.toLatin1());
}

bool Activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, kPatience);
}

// The focus after each of `tabs` presses of Tab in `window`.
QStringList TabStops(QWidget* window, int tabs) {
    QStringList stops;
    for (int i = 0; i < tabs; ++i) {
        Press(window, Qt::Key_Tab);
        stops << Focused();
    }
    return stops;
}

QAccessibleInterface* Accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Checks that `field` shows `shown` as a read-only text named `name`: a click
// focuses it, typing changes nothing, and Ctrl+A Ctrl+C copies its text whole.
void CheckReadOnlyText(QLineEdit* field, const QString& name, const QString& shown) {
    QVERIFY2(field, qPrintable(name));
    QCOMPARE(field->text(), shown);
    QVERIFY(field->isReadOnly());
    QCOMPARE(field->focusPolicy(), Qt::ClickFocus);
    QAccessibleInterface* read = Accessible(field);
    QVERIFY(read);
    QCOMPARE(read->text(QAccessible::Name), name);
    QCOMPARE(read->text(QAccessible::Value), shown);
    QVERIFY(read->state().readOnly);
    // Read through its text, but not changed through the screen reader either.
    QVERIFY(read->textInterface());
    QCOMPARE(read->textInterface()->text(0, read->textInterface()->characterCount()), shown);
    QVERIFY(!read->editableTextInterface());
    read->setText(QAccessible::Value, "set by a screen reader");
    QCOMPARE(field->text(), shown);

    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->hasFocus());
    Type(field->window(), "12x");
    Press(field->window(), Qt::Key_Backspace);
    Press(field->window(), Qt::Key_Delete);
    QGuiApplication::clipboard()->setText("from before");
    Press(field->window(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), shown);

    Press(field->window(), Qt::Key_A, Qt::ControlModifier);
    Press(field->window(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), shown);
}

// The contrast ratio of two colours, as the accessibility guidelines define it.
double Contrast(QColor a, QColor b) {
    auto luminance = [](QColor c) {
        auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colours a dark desktop theme gives the application.
QPalette DarkDesktop() {
    const QColor light(238, 238, 236), dark(36, 36, 36), darker(24, 24, 24);
    QPalette palette(light, dark, QColor(60, 60, 60), darker, QColor(48, 48, 48), light, Qt::white,
                     darker, dark);
    palette.setColor(QPalette::ButtonText, light);
    palette.setColor(QPalette::Highlight, QColor(21, 83, 158));
    return palette;
}

} // namespace

class AccessTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;

    QString File(const QString& name, qint64 length) {
        const QString path = folder->filePath(name);
        WriteBytes(path, SomeBytes(length));
        return path;
    }

private slots:
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        QApplication::setPalette(QPalette());
    }
    void cleanup() { folder.reset(); }

    // The six fields of the split summary, reached by the keyboard from the split window.
    void splitSummaryShowsReadOnlyTexts() {
        const QString source = File("movie.avi", 3 * 1024);
        frmSplit window;
        window.show();
        QVERIFY(Activate(&window));
        window.openfile->setText(source);
        window.savefile->setText(source);
        window.splsize->setText("1");
        int shown = 0;
        QStringList stops;
        DialogWatch<frmSplitSummary> watch([&](frmSplitSummary* summary) {
            ++shown;
            if (!Activate(summary)) return;
            // Tab goes from button to button, never into a field.
            stops = QStringList{Focused()} + TabStops(summary, 4);
            const QStringList names{"Input File Name",  "Input File Size",  "Output File Name",
                                    "Output File Directory", "Output File Size", "No# of Output Files"};
            const QList<QLineEdit*> fields{summary->Text1, summary->Text2, summary->Text3,
                                           summary->Text4, summary->Text5, summary->Text6};
            QCOMPARE(summary->Text1->text(), QString("movie.avi"));
            QCOMPARE(summary->Text6->text(), QString("3"));
            for (int i = 0; i < fields.size(); ++i) {
                // Filled by the window, not the design's placeholder.
                QVERIFY(!fields[i]->text().isEmpty() && fields[i]->text() != fields[i]->objectName());
                CheckReadOnlyText(fields[i], names[i], fields[i]->text());
            }
            Click(summary->Picture10);
        });

        window.Picture11->setFocus(Qt::TabFocusReason);
        Press(&window, Qt::Key_Space);

        QCOMPARE(shown, 1);
        QVERIFY(!watch.leftOpen);
        QCOMPARE(stops, (QStringList{"Picture9", "Picture10", "Picture9", "Picture10", "Picture9"}));
    }

    void joinSummaryShowsReadOnlyTexts() {
        const QString first = File("movie.avi.0000", 100);
        frmJoin window;
        window.show();
        QVERIFY(Activate(&window));
        window.openfile->setText(first);
        window.savefile->setText(folder->filePath("joined.avi"));
        int shown = 0;
        DialogWatch<frmJoinSummary> watch([&](frmJoinSummary* summary) {
            ++shown;
            if (!Activate(summary)) return;
            QCOMPARE(QStringList{Focused()} + TabStops(summary, 2),
                     (QStringList{"Picture9", "Picture10", "Picture9"}));
            CheckReadOnlyText(summary->Text1, "Input File Name", "movie.avi.0000");
            CheckReadOnlyText(summary->Text2, "Output File Name", "joined.avi");
            CheckReadOnlyText(summary->Text3, "Output File Directory", folder->path() + "/");
            Click(summary->Picture10);
        });

        Click(window.Picture11);

        QCOMPARE(shown, 1);
        QVERIFY(!watch.leftOpen);
    }

    void checksumResultsAreReadOnlyTexts() {
        const QString first = File("a.bin", 1000);
        const QString second = File("b.bin", 1000);
        frmChecksum window;
        window.show();
        QVERIFY(Activate(&window));
        window.openfile->setText(first);
        window.savefile->setText(second);
        QSignalSpy shown(&window, &frmChecksum::checksumShown);
        Click(window.Picture11);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, kPatience);
        const QString sum = window.splsize->text();
        QVERIFY(!sum.isEmpty());
        QCOMPARE(window.splnum->text(), sum);

        // From the first box, Tab goes round the window without stopping at a result.
        window.openfile->setFocus(Qt::TabFocusReason);
        QCOMPARE(TabStops(&window, 6),
                 (QStringList{"Picture5", "savefile", "Picture8", "Picture11", "Label15", "openfile"}));
        CheckReadOnlyText(window.splsize, "First File Checksum", sum);
        CheckReadOnlyText(window.splnum, "Second File Checksum", sum);
    }

    // Splitting by number of files, by the keyboard alone; and what Tab passing
    // through the locked box leaves. Each row starts in the source box and ends
    // by pressing Start with Space; "size" and "count" are typed where the row says.
    void numberBoxesByKeyboard_data() {
        QTest::addColumn<QStringList>("keys"); // "Tab", "Backtab" or a text to type
        QTest::addColumn<QString>("pieces");   // the summary's number of split files
        QTest::addColumn<QString>("splsize");  // the boxes' texts at Start
        QTest::addColumn<QString>("splnum");
        QTest::newRow("count typed after Tab") << QStringList{"Tab", "Tab", "Tab", "Tab", "Tab",
                                                              "Tab", "3", "Tab", "Tab"}
                                               << "3" << "" << "3";
        QTest::newRow("size kept when Tab passes the count")
            << QStringList{"Tab", "Tab", "Tab", "Tab", "100", "Tab", "Tab", "Tab", "Tab"} << "3"
            << "100" << "";
        QTest::newRow("count replaces a typed size")
            << QStringList{"Tab", "Tab", "Tab", "Tab", "100", "Tab", "Tab", "5", "Tab", "Tab"} << "5"
            << "" << "5";
        QTest::newRow("back to the size from the count")
            << QStringList{"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "4", "Backtab", "Backtab",
                           "150", "Tab", "Tab", "Tab", "Tab"}
            << "2" << "150" << "";
        QTest::newRow("Backtab passing the size keeps the count")
            << QStringList{"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "4", "Backtab", "Backtab",
                           "Tab", "Tab", "Tab", "Tab"}
            << "4" << "" << "4";
    }
    void numberBoxesByKeyboard() {
        QFETCH(QStringList, keys);
        QFETCH(QString, pieces);
        QFETCH(QString, splsize);
        QFETCH(QString, splnum);
        const QString source = File("movie.avi", 300 * 1024);
        frmSplit window;
        window.show();
        QVERIFY(Activate(&window));
        QCOMPARE(Focused(), QString("openfile"));
        Type(&window, source);
        QStringList atStart;
        QString counted;
        DialogWatch<frmSplitSummary> watch([&](frmSplitSummary* summary) {
            counted = summary->Text6->text();
            Click(summary->Picture10);
        });
        DialogWatch<frmSplitMsg> refusal([](frmSplitMsg* message) {
            qWarning("refused: %s", qPrintable(message->Label2->text()));
            Click(message->Picture10);
        });

        for (const QString& key : keys) {
            if (key == "Tab" || key == "Backtab")
                Press(&window, key == "Tab" ? Qt::Key_Tab : Qt::Key_Backtab);
            else
                Type(&window, key);
        }
        QCOMPARE(Focused(), QString("Picture11"));
        // Exactly one box is the choice, the other locked, once the focus has left them.
        QVERIFY(window.splsize->isReadOnly() != window.splnum->isReadOnly());
        atStart << window.splsize->text() << window.splnum->text();
        QCOMPARE(atStart, (QStringList{splsize, splnum}));
        // The typed path was taken as the Save-to proposal's source too.
        window.savefile->setText(source);
        Press(&window, Qt::Key_Space);

        QCOMPARE(refusal.shown, 0);
        QCOMPARE(watch.shown, 1);
        QCOMPARE(counted, pieces);
    }

    // A key typed into the locked box while it has the focus (given back to it
    // by the window, say) does what a click does, and the key is typed.
    void typingIntoTheLockedBoxTakesIt() {
        frmSplit window;
        window.show();
        QVERIFY(Activate(&window));
        Click(window.splnum);
        Type(&window, "4");
        window.splsize->setFocus(Qt::OtherFocusReason);
        QVERIFY(window.splsize->isReadOnly());
        Type(&window, "25");
        QCOMPARE(window.splsize->text(), QString("25"));
        QVERIFY(!window.splsize->isReadOnly());
        QVERIFY(window.splnum->isReadOnly());
        QVERIFY(window.splnum->text().isEmpty());
        // Moving about in it is not typing: the other box stays as it is.
        Click(window.splnum);
        Type(&window, "6");
        window.splsize->setFocus(Qt::OtherFocusReason);
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End})
            Press(&window, key);
        QVERIFY(window.splsize->isReadOnly());
        QCOMPARE(window.splnum->text(), QString("6"));
    }

    // Each dialog opens with its first button focused and lit as under the
    // pointer; the light follows Tab and stays while the pointer leaves.
    void dialogsShowTheirFocusedButton_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("split message") << "split";
        QTest::newRow("join message") << "join";
        QTest::newRow("split summary") << "split summary";
        QTest::newRow("join summary") << "join summary";
    }
    void dialogsShowTheirFocusedButton() {
        QFETCH(QString, window);
        const QString source = File("movie.avi.0000", 3 * 1024);
        std::unique_ptr<MainWindow> opener;
        auto* split = window.startsWith("split") ? new frmSplit : nullptr;
        auto* join = split ? nullptr : new frmJoin;
        opener.reset(split ? static_cast<MainWindow*>(split) : join);
        opener->show();
        QVERIFY(Activate(opener.get()));
        const bool summary = window.endsWith("summary");
        if (summary && split) {
            split->openfile->setText(source);
            split->savefile->setText(source);
            split->splsize->setText("1");
        }
        if (summary && join) {
            join->openfile->setText(source);
            join->savefile->setText(folder->filePath("joined"));
        }
        QList<bool> lit;
        auto visit = [&](DialogWindow* dialog) {
            if (!Activate(dialog)) return;
            auto* first = dialog->findChild<ClickableLabel*>(summary ? "Picture9" : "Picture10");
            auto* firstLight = dialog->findChild<ClickableLabel*>(summary ? "Picture3" : "Picture2");
            QTRY_VERIFY_WITH_TIMEOUT(first->hasFocus(), kPatience);
            lit << (firstLight->isVisible() && firstLight->pos() == first->pos());
            QTest::mouseMove(dialog, QPoint(2, dialog->height() - 2));
            lit << firstLight->isVisible();
            if (summary) {
                auto* cancelLight = dialog->findChild<ClickableLabel*>("Picture2");
                Press(dialog, Qt::Key_Tab);
                lit << firstLight->isVisible() << cancelLight->isVisible();
                Click(dialog->findChild<ClickableLabel*>("Picture10"));
            } else {
                Press(dialog, Qt::Key_Return);
            }
        };
        DialogWatch<MessageDialog> messages([&](MessageDialog* d) { visit(d); });
        DialogWatch<frmSplitSummary> splitSummaries([&](frmSplitSummary* d) { visit(d); });
        DialogWatch<frmJoinSummary> joinSummaries([&](frmJoinSummary* d) { visit(d); });

        Click(split ? split->Picture11 : join->Picture11);

        QCOMPARE(lit, summary ? (QList<bool>{true, true, false, true}) : (QList<bool>{true, true}));
        QVERIFY(!messages.leftOpen && !splitSummaries.leftOpen && !joinSummaries.leftOpen);
    }

    // The magnifying glass reached by Tab from its text box shows a frame.
    void magnifierShowsFocusAfterTabFromTheBox_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("split") << "split";
        QTest::newRow("join") << "join";
        QTest::newRow("checksum") << "checksum";
    }
    void magnifierShowsFocusAfterTabFromTheBox() {
        QFETCH(QString, window);
        std::unique_ptr<MainWindow> shown;
        if (window == "split") shown = std::make_unique<frmSplit>();
        if (window == "join") shown = std::make_unique<frmJoin>();
        if (window == "checksum") shown = std::make_unique<frmChecksum>();
        shown->show();
        QVERIFY(Activate(shown.get()));
        auto* box = shown->findChild<QLineEdit*>("savefile");
        auto* glass = shown->findChild<ClickableLabel*>("Picture8");
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->hasFocus());
        const QImage unfocused = glass->grab().toImage();

        Press(shown.get(), Qt::Key_Tab);

        QVERIFY(glass->hasFocus());
        // A dotted frame along the glass's edge: at least one pixel in four of the
        // edge changes, each to a colour that stands out from what was there.
        const QImage focused = glass->grab().toImage();
        QCOMPARE(focused.size(), unfocused.size());
        int changed = 0;
        double lowest = 21;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x) {
                const bool edge = x == 0 || y == 0 || x == focused.width() - 1 || y == focused.height() - 1;
                if (focused.pixel(x, y) == unfocused.pixel(x, y)) continue;
                QVERIFY2(edge, qPrintable(QString("%1,%2").arg(x).arg(y)));
                ++changed;
                lowest = std::min(lowest, Contrast(focused.pixelColor(x, y), unfocused.pixelColor(x, y)));
            }
        QVERIFY2(changed >= (focused.width() + focused.height()) / 2, qPrintable(QString::number(changed)));
        QVERIFY2(lowest >= 3.0, qPrintable(QString::number(lowest)));
    }

    // The check box's focus mark: every pixel of it stands out from the window's
    // blue at 3:1 at least, under a light and under a dark desktop theme.
    void checkBoxFocusMarkHasContrast_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light desktop") << false;
        QTest::newRow("dark desktop") << true;
    }
    void checkBoxFocusMarkHasContrast() {
        QFETCH(bool, dark);
        if (dark) QApplication::setPalette(DarkDesktop());
        frmJoin window;
        window.show();
        QVERIFY(Activate(&window));
        QTest::mouseClick(window.savefile, Qt::LeftButton);
        Press(&window, Qt::Key_Tab);
        const QImage unfocused = window.Check1->grab().toImage();
        Press(&window, Qt::Key_Tab);
        QCOMPARE(Focused(), QString("Check1"));
        const QImage focused = window.Check1->grab().toImage();
        QCOMPARE(focused.size(), unfocused.size());

        const QColor body(kMainBodyColour);
        int markPixels = 0;
        double lowest = 21;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x) {
                if (focused.pixel(x, y) == unfocused.pixel(x, y)) continue;
                ++markPixels;
                lowest = std::min(lowest, Contrast(focused.pixelColor(x, y), body));
            }
        // A frame around the text, not a dot.
        const QRect frame = static_cast<CheckBox*>(window.Check1)->FocusFrame();
        QVERIFY2(markPixels >= frame.width() + frame.height(), qPrintable(QString::number(markPixels)));
        QVERIFY2(lowest >= 3.0, qPrintable(QString::number(lowest)));
        // Tab on leaves no mark behind.
        Press(&window, Qt::Key_Tab);
        QCOMPARE(window.Check1->grab().toImage(), unfocused);
    }

    // A screen reader's press of Start is answered at once; the summary it opens
    // follows, modal, for the screen reader to read.
    void pressByScreenReaderReturnsBeforeTheDialog() {
        const QString source = File("movie.avi", 3 * 1024);
        frmSplit window;
        window.show();
        window.openfile->setText(source);
        window.savefile->setText(source);
        window.splsize->setText("1");
        int openWhenShown = 0;
        DialogWatch<frmSplitSummary> watch([&](frmSplitSummary* summary) {
            openWhenShown += summary->isVisible() ? 1 : 0;
            Click(summary->Picture10);
        });
        QAccessibleInterface* start = Accessible(window.Picture11);
        QVERIFY(start && start->actionInterface());

        start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

        QCOMPARE(watch.shown, 0);
        QTRY_COMPARE_WITH_TIMEOUT(watch.shown, 1, kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kPatience);
        QCOMPARE(openWhenShown, 1);
        QVERIFY(!watch.leftOpen);
    }

    // The main windows are windows to a screen reader, named by their page.
    void mainWindowsAreWindows_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::newRow("menu") << "menu" << "Kestrova! - Main Menu";
        QTest::newRow("split") << "split" << "Kestrova! - Split Files";
        QTest::newRow("join") << "join" << "Kestrova! - Join Files";
        QTest::newRow("checksum") << "checksum" << "Kestrova! - Checksum";
    }
    void mainWindowsAreWindows() {
        QFETCH(QString, window);
        QFETCH(QString, name);
        std::unique_ptr<MainWindow> shown;
        if (window == "menu") {
            auto* menu = new frmStart;
            menu->Timer1->stop(); // no notice
            shown.reset(menu);
        }
        if (window == "split") shown = std::make_unique<frmSplit>();
        if (window == "join") shown = std::make_unique<frmJoin>();
        if (window == "checksum") shown = std::make_unique<frmChecksum>();
        shown->show();
        QAccessibleInterface* read = Accessible(shown.get());
        QVERIFY(read);
        QCOMPARE(read->role(), QAccessible::Window);
        QCOMPARE(read->text(QAccessible::Name), name);
        // Its controls are its children.
        QVERIFY(read->childCount() > 5);
    }

    // Drop-down lists by their names, their values apart.
    void dropDownsAreNamedByTheirCaptions() {
        frmSplit split;
        frmJoin join;
        split.show();
        join.show();
        const QList<QPair<QComboBox*, QStringList>> lists{
            {split.Combo1, {"Unit of the split size", "KB"}},
            {split.Combo2, {"Speed", "1x"}},
            {join.Combo2, {"Speed", "1x"}}};
        for (const auto& [list, expected] : lists) {
            QAccessibleInterface* read = Accessible(list);
            QVERIFY(read);
            QCOMPARE(read->role(), QAccessible::ComboBox);
            QCOMPARE(read->text(QAccessible::Name), expected[0]);
            QCOMPARE(read->text(QAccessible::Value), expected[1]);
            QVERIFY(read->state().editable);
            list->setCurrentIndex(1);
            QCOMPARE(read->text(QAccessible::Name), expected[0]);
            QCOMPARE(read->text(QAccessible::Value), list->itemText(1));
            // Its choices and its typing box are there to be read and used.
            QCOMPARE(read->childCount(), 2);
            QCOMPARE(read->child(0)->object(), list->view());
            QCOMPARE(read->child(1)->object(), list->lineEdit());
            QCOMPARE(read->indexOfChild(read->child(1)), 1);
            QVERIFY(read->actionInterface());
            read->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
            QTRY_VERIFY_WITH_TIMEOUT(list->view()->isVisible(), kPatience);
            QVERIFY(read->state().expanded);
            read->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
            QTRY_VERIFY_WITH_TIMEOUT(!list->view()->isVisible(), kPatience);
        }
    }

    // Through a real split: the refusal is an alert, the progress bar is named
    // and reads 0 before the run (not -1), the ending is a dialog; the message
    // text is its description.
    void messagesAreAlertsOnlyForRefusalsAndFailures() {
        const QString source = File("movie.avi", 4 * 1024);
        frmSplit window;
        window.show();
        QVERIFY(Activate(&window));
        QList<QAccessible::Role> roles;
        QStringList descriptions;
        DialogWatch<MessageDialog> messages([&](MessageDialog* message) {
            QAccessibleInterface* read = Accessible(message);
            roles << read->role();
            descriptions << read->text(QAccessible::Description);
            QCOMPARE(read->text(QAccessible::Name), QString("Split Message..."));
            Click(message->Picture10);
        });
        DialogWatch<frmSplitSummary> summaries([](frmSplitSummary* summary) { Click(summary->Picture9); });
        QStringList barNames;
        QList<int> barValues;
        WhenShown<frmSplitProg> progress([&](frmSplitProg* shown) {
            QAccessibleInterface* read = Accessible(shown->vbalProgressBar1);
            barNames << read->text(QAccessible::Name);
            QVERIFY(read->valueInterface());
            barValues << read->valueInterface()->currentValue().toInt()
                      << read->valueInterface()->minimumValue().toInt()
                      << read->valueInterface()->maximumValue().toInt();
            QCOMPARE(read->role(), QAccessible::ProgressBar);
        });

        Click(window.Picture11); // nothing to split yet
        window.openfile->setText(source);
        window.savefile->setText(source);
        window.splsize->setText("2");
        Click(window.Picture11);

        QTRY_COMPARE_WITH_TIMEOUT(roles.size(), 2, kPatience);
        QCOMPARE(roles, (QList<QAccessible::Role>{QAccessible::AlertMessage, QAccessible::Dialog}));
        QCOMPARE(descriptions.size(), 2);
        QVERIFY(!descriptions[0].isEmpty());
        QVERIFY2(descriptions[1].startsWith("Split Complete!"), qPrintable(descriptions[1]));
        QCOMPARE(barNames, QStringList{"Splitting Progress"});
        QCOMPARE(barValues, (QList<int>{0, 0, 100}));
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    AccessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "access_test.moc"
