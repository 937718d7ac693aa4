// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's own dialogs: their frame and layout, the hover buttons, the
// message dialogs' ShowMessage, the summaries' buttons and the keys they ignore.
#include "core/join/join_run.h"
#include "core/platform/target_checks.h"
#include "core/split/split_planning.h"
#include "tests/support/recording_host.h"
#include "tests/ui/window_testing.h"
#include "ui/clickable_label.h"
#include "ui/elided_field.h"
#include "ui/frmJoinMsg.h"
#include "ui/frmJoinSummary.h"
#include "ui/frmNotice.h"
#include "ui/frmSplitMsg.h"
#include "ui/frmSplitProg.h"
#include "ui/frmSplitSummary.h"
#include "ui/replace_question.h"
#include "ui/wrapped_label.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace kestrova;
using kestrova::testing::DialogWatch;
using kestrova::testing::kPatience;
using kestrova::testing::TextPlace;

namespace {

// Makes a fresh dialog, not yet shown, from the class name a test row carries. Callers use the
// result without a check, so a row's name has to be one of these six. The progress dialog is not
// among them because it needs inputs at construction; the dragging test builds it itself.
std::unique_ptr<DialogWindow> NewDialog(const QString& name) {
    if (name == "frmSplitMsg") return std::make_unique<frmSplitMsg>();
    if (name == "frmJoinMsg") return std::make_unique<frmJoinMsg>();
    if (name == "frmNotice") return std::make_unique<frmNotice>();
    if (name == "frmSplitSummary") return std::make_unique<frmSplitSummary>();
    if (name == "frmJoinSummary") return std::make_unique<frmJoinSummary>();
    if (name == "ReplaceQuestion") return std::make_unique<ReplaceQuestion>("/home/ann/inbox/report.pdf");
    return nullptr;
}

// Rows for the tests that expect the same of these five dialogs. ReplaceQuestion is left out
// because it answers Escape and a close with No, where these stay open, and it has tests of its
// own.
void AddDialogRows() {
    QTest::addColumn<QString>("dialog");
    for (const char* name :
         {"frmSplitMsg", "frmJoinMsg", "frmNotice", "frmSplitSummary", "frmJoinSummary"})
        QTest::newRow(name) << name;
}

// Finds a control at any depth by its object name, null if there is none. The dialogs' controls
// are reached by name so that one test body serves dialogs of different classes.
QWidget* Control(QWidget* dialog, const QString& name) {
    return dialog->findChild<QWidget*>(name);
}

// Moves the pointer over the middle of the control. It glides a pixel on, because
// Qt drops a move to where the pointer already is, which it may be when the
// window stands where the last test's window stood.
void PointAt(QWidget* control) {
    // A failed check returns from this helper alone: the test is marked as failed, but the caller
    // goes on with its next line.
    QVERIFY2(control, "no such control");
    const QPoint middle = control->rect().center();
    QTest::mouseMove(control, middle);
    QTest::mouseMove(control, middle + QPoint(1, 0));
}

// A folder some levels deep, as files are kept, inside `base`; made, with its
// path ending in '/'.
QString DeepFolder(const QString& base) {
    // The path ends in '/', so callers append a file name directly. If the folders cannot be made
    // the result is empty, which the caller has to check before building paths from it.
    const QString deep = base + "/Family archive/2026 summer holidays/camera originals"
                                "/rendered versions for the family/";
    return QDir().mkpath(deep) ? deep : QString();
}

// Opening for writing empties a file that exists, so this also replaces a split file's whole
// content. The file is closed when the function returns, before an engine run reads it. A failed
// check ends this helper, not its caller.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Splits `name` (`length` bytes) in `folder` into split files of 1 KB with the
// engine, as the split window does; the texts of its messages.
std::vector<std::string> SplitInto(const QString& folder, const QString& name, qint64 length) {
    const std::string source = (folder + name).toStdString();
    WriteFile(folder + name, QByteArray(length, 'k'));
    SplitPlan plan;
    // The source path also serves as the output name, so the split files stand beside the source
    // as NAME.0000, NAME.0001 and so on. With 1 KB each, 3000 bytes give files of 1024, 1024 and
    // 952 bytes.
    const PlanOutcome planned = PlanSplit({source, source, SplitMode::BySize, "1", "KB", ""}, plan);
    // A refused plan comes back as its message, in the same form as a run's messages, and nothing
    // is split.
    if (!planned.ok()) return {planned.Message};
    kestrova::testing::RecordingHost host;
    RunSplit(plan, 64000, host);
    return host.messages;
}

// The messages the engine shows that name the most: what a damaged join with
// delete leaves and how to go on, a NAME.partial in the way of a join, and a
// folder without room, each with the deep folder in every path.
QStringList LongestMessages(const QString& deep) {
    const QString name = "family-holiday-2026-final.mkv";
    // One host collects the messages of both joins and of the refusal, in this order, and the test
    // relies on the order when it reads them by index. SplitInto has a host of its own, so the
    // messages of the splits do not mix in.
    kestrova::testing::RecordingHost host;
    // Split file 2 of 3 damaged after its checksum was written.
    SplitInto(deep, name, 3000);
    // 952 is the length the third file already has, 3000 - 2 * 1024, so the size still fits and
    // the content alone gives the damage away.
    WriteFile(deep + name + ".0002", QByteArray(952, 'x'));
    RunJoin((deep + name + ".0000").toStdString(), (deep + "joined.mkv").toStdString(), true, 64000, host);
    // A NAME.partial that holds something else than the split files' first bytes.
    const QString other = deep + "other/";
    // A folder of its own, because the first join has already worked in the deep folder with the
    // same file names and leaves its partial file there.
    QDir().mkpath(other);
    SplitInto(other, name, 3000);
    WriteFile(other + "joined.mkv.partial", "not a copy of the split files");
    RunJoin((other + name + ".0000").toStdString(), (other + "joined.mkv").toStdString(), true, 64000, host);
    WritePlan plan;
    plan.folder = deep.toStdString();
    // The cast comes before the shift: 3 << 30 does not fit in a 32-bit int. The plan asks for 3
    // GB and the facts below offer 12 MB, so the refusal is provoked with made-up numbers and no
    // disk has to be full.
    plan.bytesWritten = qint64(3) << 30;
    FileSystemFacts facts;
    facts.freeBytes = qint64(12) << 20;
    host.messages.push_back(FileSystemRefusal(plan, facts).value_or("no refusal"));

    QStringList messages;
    for (const std::string& message : host.messages) messages << QString::fromStdString(message);
    return messages;
}

// Checks that the message dialog shows `text` whole: every line of it within the
// text's place and drawn inside the dialog, the button under it, the dialog on
// the screen; every line ends at a blank or after a '/', so that no name is cut,
// but where a name longer than a line must be (`longName` says which).
void CheckShownWhole(MessageDialog* dialog, const QString& text, const QString& longName = {}) {
    auto* label = qobject_cast<WrappedLabel*>(dialog->Label2);
    // Lines() belongs to WrappedLabel, so the label has to be of that class. A failed check in
    // this function returns to the caller, which goes on, with the test already marked as failed.
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    const QStringList lines = label->Lines();
    const QFontMetrics metrics(label->font());
    QVERIFY(label->height() >= int(lines.size()) * metrics.lineSpacing());
    // Walks through the text in step with the lines shown; `at` is the first character not yet
    // accounted for. A blank at a break belongs to no line and is skipped. For "ab cd" shown as
    // "ab" and "cd", `at` goes from 0 to 2, over the blank to 3, and ends at 5, the text's length.
    qsizetype at = 0;
    for (const QString& line : lines) {
        QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
        while (at < text.size() && text[at] == ' ') ++at;
        QVERIFY2(text.mid(at, line.size()) == line, qPrintable(line));
        at += line.size();
        // The end of the text is tested first, because text[at] may be read only before it. A line
        // may stop at the end, before a blank or just after a '/'.
        const bool atSeparator = at == text.size() || text[at] == ' ' || text[at - 1] == '/';
        const qsizetype name = longName.isEmpty() ? -1 : text.indexOf(longName);
        // Both bounds are strict: a break right before the name's first character or right after
        // its last does not cut the name and has to pass as a separator instead. Without a long
        // name the index is -1 and no break inside a name is excused.
        const bool inTheLongName = name >= 0 && at > name && at < name + longName.size();
        QVERIFY2(atSeparator || inTheLongName, qPrintable("cut after: " + line));
    }
    // The loop proves that the lines follow the text in order; this proves that nothing is missing
    // after the last one.
    QCOMPARE(at, text.size());
    // The text's place lies in the dialog (or in a scrolling area that does),
    // the button under it, the dialog on the screen.
    QWidget* place = label->parentWidget() == dialog ? static_cast<QWidget*>(label)
                                                     : dialog->findChild<QScrollArea*>();
    QVERIFY(place);
    QVERIFY(dialog->rect().contains(place->geometry()));
    QVERIFY(dialog->Picture10->y() > place->geometry().bottom());
    QVERIFY(dialog->rect().contains(dialog->Picture10->geometry()));
    QVERIFY(dialog->screen()->availableGeometry().contains(dialog->geometry()));
}

// A point of the dialog where no control lies.
QPoint BarePoint(QWidget* dialog) {
    // Tries points three pixels apart, row by row from the bottom up, and takes the first that no
    // child covers. A point found has an x of at least 2, so the null point returned at the end
    // can only mean that there is none.
    for (int y = dialog->height() - 2; y > 0; y -= 3)
        for (int x = 2; x < dialog->width(); x += 3)
            if (!dialog->childAt(x, y)) return {x, y};
    return {};
}

} // namespace

// The tests with a `_data` partner run once per row, and a row names its dialog and controls.
// Tests that open a dialog with exec() queue their actions on a zero timer first, since exec()
// does not return until the dialog closes; the timer fires inside the dialog's own event loop. A
// second timer ends a dialog still open after 30 seconds with the result -1, so a failure shows up
// as that result instead of a test that hangs.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void dialogsHaveTheirFrameAndTitle_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QSize>("clientArea");
        QTest::addColumn<QSize>("titleBand");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QPoint>("titlePlace");
        // The title band is a pixel or two wider than its dialog, here 315 against 313, so its
        // right edge lies outside the dialog and is cut off.
        QTest::newRow("frmSplitMsg") << "frmSplitMsg" << QSize(313, 143) << QSize(315, 47)
                                     << "Split Message..." << QPoint(18, 10);
        // Both message dialogs carry the same title, so the title cannot tell them apart.
        QTest::newRow("frmJoinMsg") << "frmJoinMsg" << QSize(313, 143) << QSize(315, 47)
                                    << "Split Message..." << QPoint(18, 10);
        QTest::newRow("frmNotice") << "frmNotice" << QSize(343, 224) << QSize(345, 46)
                                   << "Legal Notice" << QPoint(23, 10);
        QTest::newRow("frmSplitSummary") << "frmSplitSummary" << QSize(353, 384) << QSize(354, 47)
                                         << "Split Summary" << QPoint(19, 11);
        QTest::newRow("frmJoinSummary") << "frmJoinSummary" << QSize(353, 254) << QSize(354, 47)
                                        << "Join Summary" << QPoint(19, 11);
        QTest::newRow("ReplaceQuestion") << "ReplaceQuestion" << QSize(313, 143) << QSize(315, 47)
                                         << "Replace File?" << QPoint(18, 10);
    }
    void dialogsHaveTheirFrameAndTitle() {
        QFETCH(QString, dialog);
        QFETCH(QSize, clientArea);
        QFETCH(QSize, titleBand);
        QFETCH(QString, title);
        QFETCH(QPoint, titlePlace);
        auto window = NewDialog(dialog);

        // Equal size, minimum and maximum together mean that the user cannot resize the dialog.
        QCOMPARE(window->size(), clientArea);
        QCOMPARE(window->minimumSize(), clientArea);
        QCOMPARE(window->maximumSize(), clientArea);
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(window->windowType(), Qt::Dialog);
        const QPoint screenMiddle = window->screen()->availableGeometry().center();
        // Within a pixel each way: an odd size cannot be split evenly.
        const QPoint offCentre = window->geometry().center() - screenMiddle;
        QVERIFY(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1);
        QCOMPARE(window->palette().color(QPalette::Window), QColor(238, 247, 255));

        QCOMPARE(window->Picture1->geometry(), QRect(QPoint(0, 0), titleBand));
        QCOMPARE(window->Picture1->palette().color(QPalette::Window), QColor(255, 128, 0));
        QCOMPARE(window->Label1->text(), title);
        QCOMPARE(TextPlace(window->Label1), titlePlace);
        QCOMPARE(window->Label1->font().pointSizeF(), 15.75);
        QVERIFY(window->Label1->font().bold() && window->Label1->font().italic());
    }

    // A button is made of two pictures with a caption in each: the plain one, and a highlight that
    // is shown in its place when lit. A row names all four parts, with the place of the plain
    // picture.
    void buttonsSitWhereDesigned_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<QString>("highlightCaption");
        QTest::newRow("message OK") << "frmSplitMsg" << "Picture10" << QPoint(228, 117)
                                    << "Label14" << "OK" << "Picture2" << "Label3";
        QTest::newRow("notice OK") << "frmNotice" << "Picture10" << QPoint(253, 194) << "Label14"
                                   << "OK" << "Picture2" << "Label4";
        QTest::newRow("split summary Split") << "frmSplitSummary" << "Picture9" << QPoint(186, 355)
                                             << "Label19" << "Split..." << "Picture3" << "Label16";
        QTest::newRow("split summary Cancel") << "frmSplitSummary" << "Picture10"
                                              << QPoint(267, 355) << "Label14" << "Cancel"
                                              << "Picture2" << "Label15";
        QTest::newRow("join summary Join") << "frmJoinSummary" << "Picture9" << QPoint(193, 224)
                                           << "Label19" << "Join..." << "Picture3" << "Label16";
        QTest::newRow("join summary Cancel") << "frmJoinSummary" << "Picture10" << QPoint(274, 224)
                                             << "Label14" << "Cancel" << "Picture2" << "Label15";
        // Yes at 147 and No at 228 stand 81 pixels apart, as the two buttons of each summary do:
        // 68 for the button's width and 13 for the gap.
        QTest::newRow("question Yes") << "ReplaceQuestion" << "Picture9" << QPoint(147, 117) << "Label19"
                                      << "Yes" << "Picture3" << "Label16";
        QTest::newRow("question No, where a message's OK is") << "ReplaceQuestion" << "Picture10"
                                                              << QPoint(228, 117) << "Label14" << "No"
                                                              << "Picture2" << "Label15";
    }
    void buttonsSitWhereDesigned() {
        QFETCH(QString, dialog);
        QFETCH(QString, picture);
        QFETCH(QPoint, place);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(QString, highlight);
        QFETCH(QString, highlightCaption);
        auto window = NewDialog(dialog);
        // The cast gives null both for a missing control and for one of another class, so the
        // single check below covers all four parts.
        auto* button = qobject_cast<QLabel*>(Control(window.get(), picture));
        auto* lit = qobject_cast<QLabel*>(Control(window.get(), highlight));
        auto* label = qobject_cast<QLabel*>(Control(window.get(), caption));
        auto* litLabel = qobject_cast<QLabel*>(Control(window.get(), highlightCaption));
        QVERIFY(button && lit && label && litLabel);

        QCOMPARE(button->geometry(), QRect(place, QSize(68, 20)));
        QCOMPARE(lit->size(), QSize(68, 20));
        QVERIFY(!button->pixmap().isNull() && !lit->pixmap().isNull());
        // Were the two pictures the same, lighting a button would change nothing that can be seen.
        QVERIFY(button->pixmap().toImage() != lit->pixmap().toImage());
        // Each caption is a child of its picture, so it appears and disappears with it. The two
        // positions are relative to their own pictures; being equal, they keep the text in place
        // when the highlight covers the button.
        QCOMPARE(label->parentWidget(), button);
        QCOMPARE(litLabel->parentWidget(), lit);
        QCOMPARE(label->text(), text);
        QCOMPARE(litLabel->text(), text);
        QCOMPARE(litLabel->pos(), label->pos());
        QCOMPARE(label->font().pointSizeF(), 8.25);
        // The dialog is not shown here, so isVisible() would be false for every part. isHidden()
        // tells whether the highlight itself was hidden.
        QVERIFY(lit->isHidden());
        // Pictures and captions set the cursor one by one here, so the hand has to appear over
        // each part, lit or not.
        for (QWidget* part : {static_cast<QWidget*>(button), static_cast<QWidget*>(lit),
                              static_cast<QWidget*>(label), static_cast<QWidget*>(litLabel)})
            QCOMPARE(part->cursor().shape(), Qt::PointingHandCursor);
    }

    // A row ties a heading to the box under it. The numbers in the names do not follow the order
    // on the screen: in the split summary, the heading over Text4 is Label10 and the one over
    // Text5 is Label5.
    void summaryFieldsSitWhereDesigned_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("headingText");
        QTest::addColumn<QPoint>("headingPlace");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QRect>("fieldPlace");
        const QString split = "frmSplitSummary";
        const QString join = "frmJoinSummary";
        QTest::newRow("split Text1") << split << "Label2" << "Input File Name:" << QPoint(15, 61)
                                     << "Text1" << QRect(15, 80, 322, 19);
        QTest::newRow("split Text2") << split << "Label3" << "Input File Size:" << QPoint(15, 109)
                                     << "Text2" << QRect(15, 128, 322, 19);
        QTest::newRow("split Text3") << split << "Label4" << "Output File Name:" << QPoint(15, 157)
                                     << "Text3" << QRect(15, 176, 322, 19);
        QTest::newRow("split Text4") << split << "Label10" << "Output File Directory:"
                                     << QPoint(15, 205) << "Text4" << QRect(15, 225, 322, 19);
        QTest::newRow("split Text5") << split << "Label5" << "Output File Size:" << QPoint(15, 255)
                                     << "Text5" << QRect(15, 275, 322, 21);
        QTest::newRow("split Text6") << split << "Label6" << "No# of Output Files:"
                                     << QPoint(15, 306) << "Text6" << QRect(15, 326, 322, 19);
        QTest::newRow("join Text1") << join << "Label2" << "Input File Name:" << QPoint(15, 61)
                                    << "Text1" << QRect(15, 80, 322, 19);
        QTest::newRow("join Text2") << join << "Label3" << "Output File Name:" << QPoint(15, 109)
                                    << "Text2" << QRect(15, 128, 322, 19);
        QTest::newRow("join Text3") << join << "Label4" << "Output File Directory:"
                                    << QPoint(15, 157) << "Text3" << QRect(15, 176, 322, 19);
    }
    void summaryFieldsSitWhereDesigned() {
        QFETCH(QString, dialog);
        QFETCH(QString, heading);
        QFETCH(QString, headingText);
        QFETCH(QPoint, headingPlace);
        QFETCH(QString, field);
        QFETCH(QRect, fieldPlace);
        auto window = NewDialog(dialog);
        auto* label = qobject_cast<QLabel*>(Control(window.get(), heading));
        auto* box = qobject_cast<QLineEdit*>(Control(window.get(), field));
        QVERIFY(label && box);
        QCOMPARE(label->text(), headingText);
        QCOMPARE(TextPlace(label), headingPlace);
        QVERIFY(label->font().bold());
        QCOMPARE(box->geometry(), fieldPlace);
        // A summary that was given no values shows each box's own name in it.
        QCOMPARE(box->text(), field);
        // Without a frame, and with the dialog's own background colour as its ground, a box looks
        // like plain text on the dialog.
        QVERIFY(!box->hasFrame());
        QCOMPARE(box->palette().color(QPalette::Base), QColor(238, 247, 255));
    }

    void noticeShowsItsThreeTexts() {
        frmNotice notice;
        QCOMPARE(notice.Label2->text(), QString("Always make a backup of the original file that "
                                                "you wish to split/join before proceeding."));
        QCOMPARE(notice.Label3->text(), QString("Harnwick Software will not be responsible for any "
                                                "loss or damage of files caused by using "
                                                "Kestrova!"));
        QCOMPARE(notice.Label5->text(), QString("Kestrova! is 100% safe when used properly."));
        // The box is 307 pixels wide and the sentence longer than one line of it, so word wrap has
        // to be on for the text to fit its 48 pixels of height.
        QCOMPARE(notice.Label3->geometry(), QRect(23, 104, 307, 48));
        QVERIFY(notice.Label3->wordWrap());
    }

    void messageDialogOpenedTwiceShowsOnlyTheNewText_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("frmSplitMsg") << "frmSplitMsg";
        QTest::newRow("frmJoinMsg") << "frmJoinMsg";
    }
    void messageDialogOpenedTwiceShowsOnlyTheNewText() {
        QFETCH(QString, dialog);
        // A call through a function pointer cannot use default arguments, so the calls below pass
        // the parent and the kind in full. Elsewhere ShowMessage is called with the text alone.
        const auto show = dialog == "frmSplitMsg" ? &frmSplitMsg::ShowMessage
                                                  : &frmJoinMsg::ShowMessage;
        QStringList texts;
        QList<bool> litAtOpening;
        QStringList classes;
        // ShowMessage does not return until the dialog is closed, so everything about the open
        // dialog is recorded in this callback, once per message.
        DialogWatch<MessageDialog> watch([&](MessageDialog* message) {
            texts.append(message->Label2->text());
            message->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(message, kPatience));
            // Taken before the pointer moves, so that the light can come from the keyboard's focus
            // alone. The highlight also has to lie exactly over the button.
            litAtOpening.append(message->Picture2->isVisible() && message->Picture10->hasFocus() &&
                                message->Picture2->pos() == message->Picture10->pos());
            classes.append(message->metaObject()->className());
            // Leave the first one lit, closed through its highlight.
            PointAt(message->Picture10);
            // Pointing at the button has brought the highlight over it, so the click goes to the
            // highlight, as a user's would. It closes the dialog and lets ShowMessage return.
            QTest::mouseClick(message->Picture2, Qt::LeftButton);
        });

        show("Enter the name of the file to split.", nullptr, MessageKind::Alert);
        show("Split Complete!", nullptr, MessageKind::Report);

        QCOMPARE(texts, (QStringList{"Enter the name of the file to split.", "Split Complete!"}));
        // Lit by the keyboard's focus on OK alone, not by the pointer of before.
        QCOMPARE(litAtOpening, (QList<bool>{true, true}));
        // className() includes the namespace, hence the prefix. It shows that each function opens
        // its own class of dialog.
        QCOMPARE(classes, (QStringList{"kestrova::" + dialog, "kestrova::" + dialog}));
        QVERIFY(!watch.leftOpen);
    }

    void messageWrapsInsideItsPlace() {
        frmSplitMsg message;
        // The text goes straight to the label, past SetMessage, so the dialog does not grow and
        // the designed place of the text is what gets checked.
        message.Label2->setText("File 'C:\\a very long folder name\\and a long file name.avi' "
                                "not found or some unexpected error");
        QVERIFY(message.Label2->wordWrap());
        QCOMPARE(message.Label2->geometry(), QRect(17, 60, 280, 54));
    }

    // Messages of any length show whole: the dialog grows downwards, keeping its
    // width, with the button under the text, and a long path wraps between its
    // folders instead of running out of the dialog.
    void longMessageShowsWholeInATallerDialog_data() {
        QTest::addColumn<QString>("text");
        // Hyphens and slashes but no blanks, so the whole path is one word to an ordinary word
        // wrap. The second row puts it in twice to make a longer one.
        const QString deep = "/srv/archive/2026/holidays/camera-originals/rendered-versions/";
        QTest::newRow("a damaged join with delete")
            << "Split file '" + deep + "movie.avi.0002' is damaged: its SHA-256 does not match the checksum file "
                                        "'movie.avi.sha256'. The join stopped; no split file from 'movie.avi.0002' "
                                        "on was deleted. Split files '" + deep + "movie.avi.0000' to '" + deep +
                   "movie.avi.0001' are now in '" + deep + "joined.avi.partial'; run the same join again to go on.";
        QTest::newRow("a folder without room")
            << "There is not enough free space in '" + deep + deep + "': 1.5 GB are needed and 12 MB are free.";
    }
    void longMessageShowsWholeInATallerDialog() {
        QFETCH(QString, text);
        // An untouched dialog gives the measures to compare with, so the test holds whatever the
        // designed sizes are.
        frmJoinMsg designed;
        frmJoinMsg message;
        // The dialog is not shown in this test: SetMessage has to lay it out at once, not when it
        // opens.
        message.SetMessage(text);
        QCOMPARE(message.Label2->text(), text);
        QCOMPARE(message.width(), designed.width());
        QVERIFY(message.height() > designed.height());
        const QRect label = message.Label2->geometry();
        QCOMPARE(label.topLeft(), designed.Label2->geometry().topLeft());
        QCOMPARE(label.width(), designed.Label2->width());
        // The height the text needs at this width must not exceed the height the label got, or its
        // last lines would be cut off.
        QVERIFY(message.Label2->heightForWidth(label.width()) <= label.height());
        // The button keeps its distance below the text and its place from the right.
        QCOMPARE(message.Picture10->y() - label.bottom(), designed.Picture10->y() - designed.Label2->geometry().bottom());
        QCOMPARE(message.Picture10->x(), designed.Picture10->x());
        QVERIFY(message.rect().contains(message.Picture10->geometry()));
        QVERIFY(message.geometry().height() <= message.screen()->availableGeometry().height());
        // Every line fits the text's place: the paths wrap after their separators.
        const QFontMetrics metrics(message.Label2->font());
        // Wrapped at blanks and other break points, a word that cannot be broken makes the
        // bounding rectangle wider than the one given. The great height, 1 << 20, keeps the height
        // from limiting the result, so the width is what is tested.
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        QVERIFY(metrics.boundingRect(QRect(0, 0, label.width(), 1 << 20), flags, text).width() <= label.width());
    }

    // The longest messages the program shows, taken from the engine with a deep
    // folder in their paths, show whole and break only at blanks and between folders.
    void theLongestMessagesShowWhole() {
        // The folder and all that the engine writes into it are removed when the test returns.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString deep = DeepFolder(folder.path());
        QVERIFY(!deep.isEmpty());
        const QStringList messages = LongestMessages(deep);
        // Exactly one message from each of the three cases. The count comes before the indexed
        // checks, which would otherwise read past the end, and those confirm that each case gave
        // the message it was built to provoke.
        QCOMPARE(messages.size(), 3);
        QVERIFY2(messages[0].contains(".partial'; run the same join again to go on."), qPrintable(messages[0]));
        QVERIFY2(messages[1].contains("joined.mkv.partial' is in the way"), qPrintable(messages[1]));
        QVERIFY2(messages[2].contains("Free some space there"), qPrintable(messages[2]));
        QStringList shown;
        // The checks run while the dialog is open. The click at the end closes it, without which
        // the loop below would not reach the next message.
        DialogWatch<MessageDialog> watch([&](MessageDialog* dialog) {
            shown << dialog->Label2->text();
            CheckShownWhole(dialog, dialog->Label2->text());
            // Even these messages fit on the screen, so the dialog grows for them and needs no
            // scrolling area.
            QVERIFY(!dialog->findChild<QScrollArea*>());
            QTest::mouseClick(dialog->Picture10, Qt::LeftButton);
        });

        for (const QString& message : messages) frmJoinMsg::ShowMessage(message);

        QCOMPARE(shown, messages);
        QVERIFY(!watch.leftOpen);
    }

    // A name longer than a line is the one thing broken inside a name: after a
    // hyphen where one ends a word late enough in the line, else where it is full.
    void aNameLongerThanALineBreaksOnlyWhereItMust_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("atHyphens");
        // The first name offers a hyphen every few letters, the second is 90 letters with no place
        // to break, so one row tests the choice of a break and the other the forced one.
        QTest::newRow("words joined by hyphens")
            << "a-recording-of-the-whole-summer-festival-from-the-first-to-the-last-day.mkv.0002" << true;
        QTest::newRow("one long word") << QString(90, 'w') + ".mkv.0002" << false;
    }
    void aNameLongerThanALineBreaksOnlyWhereItMust() {
        QFETCH(QString, name);
        QFETCH(bool, atHyphens);
        const QString text = "Split file '/srv/media/" + name + "' is missing. Nothing was joined.";
        frmSplitMsg message;
        message.SetMessage(text);
        // Passing the name excuses breaks inside it; everywhere else the lines still have to end
        // at a blank or a '/'.
        CheckShownWhole(&message, text, name);
        const QStringList lines = static_cast<WrappedLabel*>(message.Label2)->Lines();
        QVERIFY(lines.size() >= 3);
        // The name starts on a line of its own: the first line ends after the last '/', although
        // part of the name might still have fitted there.
        QCOMPARE(lines.front(), QString("Split file '/srv/media/"));
        const QFontMetrics metrics(message.Label2->font());
        const int width = message.Label2->contentsRect().width();
        // The lines that end inside the name.
        for (qsizetype i = 1; i + 1 < lines.size() && !lines[i].contains('\''); ++i) {
            if (atHyphens)
                QVERIFY2(lines[i].endsWith('-'), qPrintable(lines[i]));
            else
                QVERIFY2(metrics.horizontalAdvance(lines[i] + lines[i + 1].front()) > width, qPrintable(lines[i]));
        }
    }

    // A message taller than the screen takes the screen's height and scrolls,
    // its width kept; scrolled to its end, its last line shows.
    void aMessageTallerThanTheScreenScrolls() {
        // Each folder adds 24 characters to the 4 of "/srv", so the loop stops after 250 of them,
        // at 6004. The many blanks and slashes let every line end at a separator, however long the
        // text.
        QString path = "/srv";
        while (path.size() < 6000) path += "/a folder of the archive";
        const QString text = "File '" + path + "/movie.avi' not found or some unexpected error.";
        frmSplitMsg designed;
        frmSplitMsg message;
        message.SetMessage(text);
        message.show();
        QVERIFY(QTest::qWaitForWindowExposed(&message, kPatience));

        CheckShownWhole(&message, text);
        QCOMPARE(message.width(), designed.width());
        // The dialog takes the whole available height and no more.
        QCOMPARE(message.height(), message.screen()->availableGeometry().height());
        auto* area = message.findChild<QScrollArea*>();
        QVERIFY(area);
        // The label that otherwise lies in the dialog itself becomes the scrolling area's content,
        // which is why CheckShownWhole looks at the label's parent.
        QCOMPARE(area->widget(), message.Label2);
        QScrollBar* bar = area->verticalScrollBar();
        // The range is the part of the label that does not fit. With a label of 1000 pixels in a
        // viewport of 400 it is 600; scrolled there, the label's last row, 999, lies at 399, the
        // viewport's last. A smaller range would keep the end of the text out of reach.
        QCOMPARE(bar->maximum(), message.Label2->height() - area->viewport()->height());
        bar->setValue(bar->maximum());
        const QPoint end = message.Label2->mapTo(area->viewport(), QPoint(0, message.Label2->height() - 1));
        QVERIFY(area->viewport()->rect().contains(end));
    }

    // A summary's field too short for a name shows its end, where the series
    // number is, after an ellipsis; the field keeps the whole name.
    void aLongNameInASummaryKeepsItsEnd_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        QTest::newRow("a long name") << "family-holiday-2026-camera-originals-rendered-for-the-family.mkv.0002"
                                     << true;
        QTest::newRow("a name that fits") << "movie.avi.0002" << false;
    }
    void aLongNameInASummaryKeepsItsEnd() {
        QFETCH(QString, name);
        QFETCH(bool, cut);
        frmJoinSummary summary;
        // Shown before the name is set, so the text is shortened to the width the field has on the
        // screen.
        summary.show();
        QVERIFY(QTest::qWaitForWindowExposed(&summary, kPatience));
        auto* field = qobject_cast<ElidedField*>(summary.Text1);
        QVERIFY(field);
        summary.Text1->setText(name);

        const QString shown = field->ShownText();
        // The field's own text stays whole; what is shortened is the drawing alone, so code that
        // reads the field gets the full name.
        QCOMPARE(field->text(), name);
        // U+2026 is the ellipsis, a single character. It may appear only where something was cut.
        QCOMPARE(shown.startsWith(QChar(0x2026)), cut);
        QVERIFY(shown.endsWith(".0002"));
        // With the ellipsis taken off, what is shown has to be a true end of the name:
        // "….mkv.0002", for example, leaves ".mkv.0002". A name that fits is compared whole.
        QVERIFY(name.endsWith(shown.mid(cut ? 1 : 0)));
        QVERIFY(field->fontMetrics().horizontalAdvance(shown) < field->width());
    }

    // Dragging the title band moves a dialog, as a title bar would; the band's
    // Stop picture and the dialog's body do not.
    void draggingTheTitleBandMovesTheDialog_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("pressOn");
        QTest::addColumn<bool>("moves");
        QTest::newRow("message title") << "frmSplitMsg" << "Label1" << true;
        QTest::newRow("message band beside the title") << "frmJoinMsg" << "Picture1" << true;
        QTest::newRow("message text") << "frmSplitMsg" << "Label2" << false;
        QTest::newRow("progress title") << "frmSplitProg" << "Label1" << true;
        QTest::newRow("progress band beside the title") << "frmSplitProg" << "Picture1" << true;
        // In the progress dialog Picture2 is the Stop picture, while in the message dialogs that
        // name belongs to the highlight of OK.
        QTest::newRow("progress Stop") << "frmSplitProg" << "Picture2" << false;
        QTest::newRow("progress bar") << "frmSplitProg" << "vbalProgressBar1" << false;
        QTest::newRow("summary title") << "frmSplitSummary" << "Label1" << true;
    }
    void draggingTheTitleBandMovesTheDialog() {
        QFETCH(QString, dialog);
        QFETCH(QString, pressOn);
        QFETCH(bool, moves);
        // Declared before the window, so they are destroyed after it: the progress dialog is given
        // pointers to these three.
        QLineEdit openfile, savefile;
        QComboBox speed;
        std::unique_ptr<DialogWindow> window;
        if (dialog == "frmSplitProg") {
            auto progress = std::make_unique<frmSplitProg>(nullptr, SplitRunInputs{&openfile, &savefile, &speed});
            // Only the window is moved here: no split is to start.
            progress->Timer1->stop();
            window = std::move(progress);
        } else {
            window = NewDialog(dialog);
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), kPatience));
        QWidget* control = Control(window.get(), pressOn);
        QVERIFY(control);
        // For the band itself, a point of it that no control covers.
        QPoint at = control->rect().center();
        // The title may cover the band's middle, so a point near its right end is used. The band
        // can be wider than the dialog, but 4 pixels in is still inside: 311 in a dialog 313 wide.
        // childAt() confirms that nothing else lies there.
        if (control == window->Picture1) {
            at = QPoint(control->width() - 4, 4);
            QCOMPARE(window->childAt(at), control);
        }
        const QPoint before = window->pos();
        // Up and to the left, so a drag that has no effect and one that moves the dialog differ in
        // both directions.
        const QPoint by(-40, -25);

        QTest::mousePress(control, Qt::LeftButton, {}, at);
        QTest::mouseMove(control, at + by);
        // Let go where the pointer is: over the same point of the control when the
        // dialog moved with it.
        QTest::mouseRelease(control, Qt::LeftButton, {}, window->pos() == before ? at + by : at);

        // The dialog has to follow the pointer by exactly the distance dragged, with no jump at
        // the press. Where dragging is not allowed it must not move at all.
        QCOMPARE(window->pos(), moves ? before + by : before);
        QVERIFY(window->isVisible());
    }

    void shortMessageKeepsTheDesignedDialog() {
        frmSplitMsg designed;
        frmSplitMsg message;
        // The same call that makes the dialog taller for a long text has to leave every designed
        // measure alone when the text fits.
        message.SetMessage("Split Complete!");
        QCOMPARE(message.size(), designed.size());
        QCOMPARE(message.Label2->geometry(), designed.Label2->geometry());
        QCOMPARE(message.Picture10->geometry(), designed.Picture10->geometry());
    }

    void escapeAndCloseDoNothing_data() { AddDialogRows(); }
    void escapeAndCloseDoNothing() {
        QFETCH(QString, dialog);
        auto window = NewDialog(dialog);
        QList<bool> openAfter;
        // Queued before exec() and run inside it. The locals caught by reference stay alive,
        // because this function waits in exec() meanwhile.
        QTimer::singleShot(0, window.get(), [&] {
            // Enter and Space on the bare dialog (no button focused) do nothing either.
            window->setFocus();
            // The keys go to the native window, as real ones do, and from there to whatever has
            // the focus. That window exists once the dialog is shown, one more reason to do this
            // from inside exec().
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
                QTest::keyClick(window->windowHandle(), key);
                openAfter.append(window->isVisible());
            }
            // A close by the window manager comes through the same way as this call, and the
            // dialog has to refuse it.
            window->close();
            openAfter.append(window->isVisible());
            // The one way out that is left, and what makes exec() return.
            QTest::mouseClick(Control(window.get(), "Picture10"), Qt::LeftButton);
        });
        QTimer unstick;
        unstick.setSingleShot(true);
        // The call names QDialog's version, so an override of done() in a dialog cannot stop it.
        // The result -1 marks that the dialog had to be ended by force.
        connect(&unstick, &QTimer::timeout, window.get(), [&] { window->QDialog::done(-1); });
        unstick.start(30000);

        const int result = window->exec();

        // One entry for each of the four keys and one for the close; a single false would mean
        // that the dialog gave way.
        QCOMPARE(openAfter, (QList<bool>{true, true, true, true, true}));
        QVERIFY(result != -1);
        QVERIFY(!window->isVisible());
    }

    // The keyboard alone: the first button is focused when the dialog opens, Tab
    // moves the focus on (round to itself where it is the only control) and lights
    // the focused button, and Enter or Space presses it.
    void keyboardFocusesLightsAndPressesTheButtons_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("buttons"); // picture, highlight; in Tab order
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("started");
        const QStringList ok{"Picture10", "Picture2"};
        const QStringList twoButtons{"Picture9", "Picture3", "Picture10", "Picture2"};
        QTest::newRow("notice, Enter") << "frmNotice" << ok << 0 << int(Qt::Key_Return) << false;
        QTest::newRow("notice, Tab and Space") << "frmNotice" << ok << 1 << int(Qt::Key_Space) << false;
        QTest::newRow("message, Space") << "frmSplitMsg" << ok << 0 << int(Qt::Key_Space) << false;
        QTest::newRow("message, keypad Enter") << "frmJoinMsg" << ok << 0 << int(Qt::Key_Enter) << false;
        QTest::newRow("Split...") << "frmSplitSummary" << twoButtons << 0 << int(Qt::Key_Return) << true;
        QTest::newRow("Cancel after Tab") << "frmSplitSummary" << twoButtons << 1 << int(Qt::Key_Space)
                                          << false;
        QTest::newRow("Join...") << "frmJoinSummary" << twoButtons << 0 << int(Qt::Key_Space) << true;
        QTest::newRow("Join summary, Cancel") << "frmJoinSummary" << twoButtons << 1
                                              << int(Qt::Key_Return) << false;
        // The question opens on No: a hasty Enter keeps the file.
        const QStringList noFirst{"Picture10", "Picture2", "Picture9", "Picture3"};
        QTest::newRow("question, Enter keeps") << "ReplaceQuestion" << noFirst << 0 << int(Qt::Key_Return)
                                               << false;
        QTest::newRow("question, Tab and Space replaces") << "ReplaceQuestion" << noFirst << 1
                                                          << int(Qt::Key_Space) << true;
        QTest::newRow("question, Tab twice and Enter keeps") << "ReplaceQuestion" << noFirst << 2
                                                             << int(Qt::Key_Enter) << false;
    }
    void keyboardFocusesLightsAndPressesTheButtons() {
        QFETCH(QString, dialog);
        QFETCH(QStringList, buttons);
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(bool, started);
        auto window = NewDialog(dialog);
        // Set by the summaries' signals. Dialogs that start nothing have no such signal here and
        // leave it false; the question is asked for its answer after it closes.
        bool start = false;
        if (auto* split = qobject_cast<frmSplitSummary*>(window.get()))
            connect(split, &frmSplitSummary::startSplit, [&] { start = true; });
        if (auto* join = qobject_cast<frmJoinSummary*>(window.get()))
            connect(join, &frmJoinSummary::startJoin, [&] { start = true; });
        QStringList focused;
        QList<bool> lit;
        QTimer::singleShot(0, window.get(), [&] {
            window->activateWindow();
            // Without an active window the focus cannot be read. The early return presses nothing,
            // so the dialog stays open until the other timer ends it with -1 and the test fails on
            // that.
            if (!QTest::qWaitForWindowActive(window.get(), kPatience)) return;
            // Runs one time more than there are Tabs: the first round records the state at
            // opening, before any key.
            for (int tab = 0; tab <= tabs; ++tab) {
                if (tab > 0) QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
                focused.append(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                           : QString());
                // The list holds pairs, a picture and then its highlight, hence the step of two.
                // Every highlight is recorded in every round, so one that stays lit after the
                // focus has left is noticed.
                for (int b = 0; b < buttons.size(); b += 2)
                    lit.append(Control(window.get(), buttons[b + 1])->isVisible());
            }
            // Pressed where the Tabs left the focus, so the same key can start a run in one row
            // and cancel in another.
            QTest::keyClick(window->windowHandle(), Qt::Key(key));
        });
        QTimer unstick;
        unstick.setSingleShot(true);
        connect(&unstick, &QTimer::timeout, window.get(), [&] { window->QDialog::done(-1); });
        unstick.start(30000);

        const int result = window->exec();
        // The question sends no signal when it is answered, so "started" here means that the file
        // is to be replaced.
        if (auto* question = qobject_cast<ReplaceQuestion*>(window.get())) start = question->Replacing();

        QVERIFY(result != -1);
        QStringList expectedFocus;
        QList<bool> expectedLit;
        for (int tab = 0; tab <= tabs; ++tab) {
            // Tab goes round. With the question's four entries, tabs 0, 1 and 2 give 0, 2 and 4 %
            // 4 = 0: No, Yes, and No again. With the single OK, one Tab gives 2 % 2 = 0, the same
            // button.
            const int on = (2 * tab) % buttons.size();
            expectedFocus.append(buttons[on]);
            // The focused button is lit from the dialog's opening on, and only that one.
            for (int b = 0; b < buttons.size(); b += 2) expectedLit.append(b == on);
        }
        QCOMPARE(focused, expectedFocus);
        QCOMPARE(lit, expectedLit);
        QCOMPARE(start, started);
    }

    // The question is a message dialog with two buttons: the same body, text
    // place, font and colours, No where the message has OK, Yes beside it.
    void questionLooksLikeTheMessageDialog() {
        frmJoinMsg message;
        // A text short enough for the designed size, as the question's is. A longer one would make
        // one of the dialogs taller and the comparison of sizes pointless.
        message.SetMessage("Split file '/home/ann/parts/movie.avi.0002' not found.");
        ReplaceQuestion question("/home/ann/inbox/report.pdf");

        // The constructor gets a whole path, but the question shows the file's name without its
        // folder.
        QCOMPARE(question.Label2->text(), QString("File 'report.pdf' exists. Replace it?"));
        QCOMPARE(question.size(), message.size());
        QCOMPARE(question.Picture1->geometry(), message.Picture1->geometry());
        QCOMPARE(TextPlace(question.Label1), TextPlace(message.Label1));
        QCOMPARE(question.Label1->font(), message.Label1->font());
        QCOMPARE(question.Label2->geometry(), message.Label2->geometry());
        QCOMPARE(question.Label2->font(), message.Label2->font());
        QVERIFY(qobject_cast<WrappedLabel*>(question.Label2));
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text}) {
            QCOMPARE(question.palette().color(role), message.palette().color(role));
            QCOMPARE(question.Label2->palette().color(role), message.Label2->palette().color(role));
        }
        QCOMPARE(question.Picture10->geometry(), message.Picture10->geometry());
        QCOMPARE(question.Picture10->pixmap().toImage(), message.Picture10->pixmap().toImage());
        // Yes is compared with the message's OK too, so both answers look like the same button.
        QCOMPARE(question.Picture9->pixmap().toImage(), message.Picture10->pixmap().toImage());
        QCOMPARE(question.Picture9->y(), question.Picture10->y());
        QVERIFY(question.Picture9->geometry().right() < question.Picture10->x());
        QCOMPARE(question.Label14->font(), message.Label14->font());
    }

    // Escape and a close by the window manager answer No; Enter and Space on the
    // bare dialog (no button focused) answer nothing.
    void escapeAndCloseAnswerTheQuestionNo_data() {
        QTest::addColumn<bool>("escape"); // else a close
        QTest::newRow("Escape") << true;
        QTest::newRow("closed") << false;
    }
    void escapeAndCloseAnswerTheQuestionNo() {
        QFETCH(bool, escape);
        ReplaceQuestion question("/home/ann/inbox/report.pdf");
        QList<bool> openAfter;
        // Keys first, then the way of leaving the row asks for. The dialog must outlast the keys,
        // or there is nothing left to answer No.
        QTimer::singleShot(0, &question, [&] {
            question.activateWindow();
            if (!QTest::qWaitForWindowActive(&question, kPatience)) return;
            question.setFocus();
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
                QTest::keyClick(question.windowHandle(), key);
                openAfter.append(question.isVisible());
            }
            // From No's button, where the focus is when the question opens.
            question.Picture10->setFocus();
            if (escape)
                QTest::keyClick(question.windowHandle(), Qt::Key_Escape);
            else
                question.close();
            // Recorded after the escape or the close, so the last entry is the one that has to be
            // false.
            openAfter.append(question.isVisible());
        });
        QTimer unstick;
        unstick.setSingleShot(true);
        connect(&unstick, &QTimer::timeout, &question, [&] { question.QDialog::done(-1); });
        unstick.start(30000);

        const int result = question.exec();

        // Tells a question that closed by itself from one the timer ended; the answer would be No
        // in both cases.
        QVERIFY(result != -1);
        QCOMPARE(openAfter, (QList<bool>{true, true, true, false}));
        QVERIFY(!question.Replacing());
    }

    // Screen readers find the question as they find a message: named by its
    // title, the question as its description, two named buttons to press.
    void questionIsReadAsAMessageIs() {
        ReplaceQuestion question("/home/ann/inbox/report.pdf");
        // The interface can be asked for without showing the dialog, so no window is opened here.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&question);
        QVERIFY(read);
        // A plain dialog, while a message dialog made without a kind reports itself as an alert.
        QCOMPARE(read->role(), QAccessible::Dialog);
        QCOMPARE(read->text(QAccessible::Name), QString("Replace File?"));
        QCOMPARE(read->text(QAccessible::Description), QString("File 'report.pdf' exists. Replace it?"));
        QStringList buttons;
        // The buttons are pictures, not push buttons. A screen reader knows them as buttons only
        // through the role, name and press action checked here.
        for (QWidget* picture : {question.Picture9, question.Picture10}) {
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(picture);
            QVERIFY(button);
            QCOMPARE(button->role(), QAccessible::Button);
            QVERIFY(button->actionInterface());
            QVERIFY(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            buttons << button->text(QAccessible::Name);
        }
        QCOMPARE(buttons, (QStringList{"Yes", "No"}));
    }

    // A name longer than the text's place shows whole, as a message's does: the
    // question grows downwards with both buttons under it.
    void aLongNameInTheQuestionShowsWhole() {
        const QString name = "family-holiday-2026-camera-originals-rendered-for-the-family-"
                             "and-the-neighbours-who-were-there-too-final-version.pdf";
        // The same question with a short name gives the designed measures to compare with.
        ReplaceQuestion designed("/home/ann/inbox/report.pdf");
        ReplaceQuestion question("/home/ann/inbox/" + name);
        QCOMPARE(question.Label2->text(), "File '" + name + "' exists. Replace it?");
        QCOMPARE(question.width(), designed.width());
        QVERIFY(question.height() > designed.height());
        QVERIFY(question.Label2->heightForWidth(question.Label2->width()) <= question.Label2->height());
        // Both buttons have to move down with the text. Their distance from the left stays the
        // same, because the width does.
        for (QWidget* button : {question.Picture9, question.Picture10}) {
            QVERIFY(button->y() > question.Label2->geometry().bottom());
            QVERIFY(question.rect().contains(button->geometry()));
        }
        QCOMPARE(question.Picture9->x(), designed.Picture9->x());
        QCOMPARE(question.Picture10->x(), designed.Picture10->x());
    }

    void dialogsAreNamedForScreenReaders_data() { AddDialogRows(); }
    void dialogsAreNamedForScreenReaders() {
        QFETCH(QString, dialog);
        auto window = NewDialog(dialog);
        QAccessibleInterface* named = QAccessible::queryAccessibleInterface(window.get());
        QVERIFY(named);
        // The title is a label drawn on the band, so the dialog's accessible name has to repeat it
        // for a reader to announce it.
        QCOMPARE(named->text(QAccessible::Name), window->Label1->text());
        // A message made without a kind is taken for a refusal or a failure.
        QCOMPARE(named->role(), qobject_cast<MessageDialog*>(window.get()) ? QAccessible::AlertMessage
                                                                          : QAccessible::Dialog);
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(Control(window.get(), "Picture10"));
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QVERIFY(!button->text(QAccessible::Name).isEmpty());
        // Checked before its use in the next line, as an interface without actions gives null
        // here.
        QVERIFY(button->actionInterface());
        QVERIFY(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }

    // A row names what to point at and the button expected to light. Pointing at a caption has to
    // light the button it lies on, because the caption covers the picture and gets the pointer's
    // moves instead of it.
    void pointingAtButtonOrCaptionLightsIt_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("pointAt");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("highlight");
        QTest::newRow("message button") << "frmSplitMsg" << "Picture10" << "Picture10"
                                        << "Picture2";
        QTest::newRow("message caption") << "frmJoinMsg" << "Label14" << "Picture10" << "Picture2";
        QTest::newRow("notice button") << "frmNotice" << "Picture10" << "Picture10" << "Picture2";
        QTest::newRow("notice caption") << "frmNotice" << "Label14" << "Picture10" << "Picture2";
        QTest::newRow("Split button") << "frmSplitSummary" << "Picture9" << "Picture9"
                                      << "Picture3";
        QTest::newRow("Split caption") << "frmSplitSummary" << "Label19" << "Picture9"
                                       << "Picture3";
        QTest::newRow("Cancel caption") << "frmSplitSummary" << "Label14" << "Picture10"
                                        << "Picture2";
        QTest::newRow("Join button") << "frmJoinSummary" << "Picture9" << "Picture9" << "Picture3";
        QTest::newRow("Join caption") << "frmJoinSummary" << "Label19" << "Picture9" << "Picture3";
        QTest::newRow("Cancel button") << "frmJoinSummary" << "Picture10" << "Picture10"
                                       << "Picture2";
    }
    void pointingAtButtonOrCaptionLightsIt() {
        QFETCH(QString, dialog);
        QFETCH(QString, pointAt);
        QFETCH(QString, button);
        QFETCH(QString, highlight);
        auto window = NewDialog(dialog);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), kPatience));
        QWidget* lit = Control(window.get(), highlight);
        QVERIFY(lit);
        // The pointer alone: no button has the keyboard's focus.
        window->setFocus();
        // Proves that the light seen after the move comes from the move.
        QVERIFY(lit->isHidden());

        PointAt(Control(window.get(), pointAt));

        QVERIFY(lit->isVisible());
        // The highlight covers the button exactly; an offset would make the button seem to jump
        // when it lights.
        QCOMPARE(lit->geometry(), Control(window.get(), button)->geometry());
    }

    // The places the pointer can move on to without putting the light out: the band, texts, boxes
    // and the highlight with its own caption. The dialog's bare background is the place that does,
    // which the next tests check.
    void highlightStaysLitOverBandTextsAndItself_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("moveOnTo");
        QTest::newRow("message title band") << "frmSplitMsg" << "Picture1";
        QTest::newRow("message title") << "frmSplitMsg" << "Label1";
        QTest::newRow("message text") << "frmSplitMsg" << "Label2";
        QTest::newRow("message highlight") << "frmSplitMsg" << "Picture2";
        QTest::newRow("message highlight caption") << "frmSplitMsg" << "Label3";
        QTest::newRow("notice text") << "frmNotice" << "Label3";
        QTest::newRow("summary heading") << "frmSplitSummary" << "Label5";
        QTest::newRow("summary text box") << "frmSplitSummary" << "Text5";
        QTest::newRow("join summary text box") << "frmJoinSummary" << "Text1";
    }
    void highlightStaysLitOverBandTextsAndItself() {
        QFETCH(QString, dialog);
        QFETCH(QString, moveOnTo);
        auto window = NewDialog(dialog);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), kPatience));
        QWidget* lit = Control(window.get(), "Picture2");
        PointAt(Control(window.get(), "Picture10"));
        QVERIFY(lit->isVisible());

        QWidget* target = Control(window.get(), moveOnTo);
        QVERIFY(target);
        // As in the dragging test, the band's middle may lie under the title. The point is given
        // in the dialog's coordinates, which are the band's too, since the band starts at the
        // dialog's corner.
        if (target == window->Picture1) {
            // The band's own surface, beside the title.
            const QPoint beside(window->width() - 4, 4);
            QCOMPARE(window->childAt(beside), target);
            QTest::mouseMove(window.get(), beside);
        } else {
            PointAt(target);
        }

        QVERIFY(lit->isVisible());
    }

    void bareBackgroundTurnsBothHighlightsOff_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("frmSplitSummary") << "frmSplitSummary";
        QTest::newRow("frmJoinSummary") << "frmJoinSummary";
    }
    void bareBackgroundTurnsBothHighlightsOff() {
        QFETCH(QString, dialog);
        auto window = NewDialog(dialog);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), kPatience));
        QWidget* mainLit = Control(window.get(), "Picture3");
        QWidget* cancelLit = Control(window.get(), "Picture2");
        // The pointer alone: no button has the keyboard's focus.
        window->setFocus();

        // Going from one button straight to the other leaves both lit, because the pointer does
        // not cross the bare background on the way. That gives the next move two highlights to
        // turn off.
        PointAt(Control(window.get(), "Picture9"));
        PointAt(Control(window.get(), "Label14"));
        QVERIFY(mainLit->isVisible());
        QVERIFY(cancelLit->isVisible());

        const QPoint bare = BarePoint(window.get());
        // Without a bare point the move below would go to the dialog's corner, which the title
        // band covers.
        QVERIFY(!bare.isNull());
        QTest::mouseMove(window.get(), bare);
        QVERIFY(!mainLit->isVisible());
        QVERIFY(!cancelLit->isVisible());

        // Pointing at one button after that must not bring back the light of the other.
        PointAt(Control(window.get(), "Label19"));
        QVERIFY(mainLit->isVisible());
        QVERIFY(!cancelLit->isVisible());

        // The button that has the focus stays lit, where the focus shows; the other goes off.
        Control(window.get(), "Picture10")->setFocus(Qt::TabFocusReason);
        // The focus may arrive a moment later, once the window is active, so this waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(cancelLit->isVisible(), kPatience);
        QTest::mouseMove(window.get(), bare);
        QVERIFY(!mainLit->isVisible());
        QVERIFY(cancelLit->isVisible());
        QCOMPARE(cancelLit->pos(), Control(window.get(), "Picture10")->pos());
    }

    void messageBackgroundTurnsHighlightOff() {
        frmSplitMsg message;
        message.show();
        QVERIFY(QTest::qWaitForWindowExposed(&message, kPatience));
        // Lit while OK has the keyboard's focus, whatever the pointer does.
        QTRY_VERIFY_WITH_TIMEOUT(message.Picture10->hasFocus(), kPatience);
        // A message opens with the focus on OK, so the highlight shows although the pointer has
        // touched nothing.
        QVERIFY(message.Picture2->isVisible());
        QTest::mouseMove(&message, BarePoint(&message));
        QVERIFY(message.Picture2->isVisible());
        // The pointer alone.
        message.setFocus();
        // The pointer was last over the bare background, so with the focus gone nothing keeps the
        // button lit, and the light goes out without another move.
        QVERIFY(!message.Picture2->isVisible());
        PointAt(message.Label14);
        QVERIFY(message.Picture2->isVisible());
        const QPoint bare = BarePoint(&message);
        QVERIFY(!bare.isNull());
        QTest::mouseMove(&message, bare);
        QVERIFY(!message.Picture2->isVisible());
    }

    // A highlight is hidden until its button is lit, so the rows that click on one, or on its
    // caption, name a part of the button to point at first. The last column is 1 for the buttons
    // that start a split or a join and 0 for those that just close.
    void everyPartOfAButtonDoesItsAction_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("lightFirst"); // the button to point at before the click
        QTest::addColumn<QString>("clickOn");
        QTest::addColumn<int>("runsStarted");
        QTest::newRow("message button") << "frmSplitMsg" << "" << "Picture10" << 0;
        QTest::newRow("message caption") << "frmJoinMsg" << "" << "Label14" << 0;
        QTest::newRow("message highlight") << "frmSplitMsg" << "Picture10" << "Picture2" << 0;
        QTest::newRow("message highlight caption") << "frmJoinMsg" << "Label14" << "Label3" << 0;
        QTest::newRow("notice highlight caption") << "frmNotice" << "Picture10" << "Label4" << 0;
        QTest::newRow("Split button") << "frmSplitSummary" << "" << "Picture9" << 1;
        QTest::newRow("Split caption") << "frmSplitSummary" << "" << "Label19" << 1;
        QTest::newRow("Split highlight") << "frmSplitSummary" << "Picture9" << "Picture3" << 1;
        QTest::newRow("Split highlight caption") << "frmSplitSummary" << "Label19" << "Label16"
                                                 << 1;
        QTest::newRow("split Cancel button") << "frmSplitSummary" << "" << "Picture10" << 0;
        QTest::newRow("split Cancel highlight caption") << "frmSplitSummary" << "Picture10"
                                                        << "Label15" << 0;
        QTest::newRow("Join caption") << "frmJoinSummary" << "" << "Label19" << 1;
        QTest::newRow("Join highlight") << "frmJoinSummary" << "Picture9" << "Picture3" << 1;
        QTest::newRow("join Cancel highlight") << "frmJoinSummary" << "Label14" << "Picture2" << 0;
    }
    void everyPartOfAButtonDoesItsAction() {
        QFETCH(QString, dialog);
        QFETCH(QString, lightFirst);
        QFETCH(QString, clickOn);
        QFETCH(int, runsStarted);
        auto window = NewDialog(dialog);
        // A run starts inside the click, after the summary has closed and while
        // its modal showing has not yet returned.
        int runs = 0;
        bool summaryOpenDuringRun = true;
        bool execReturned = false;
        // Called from inside the summary's signal. A failed check here leaves the lambda alone,
        // but still marks the test as failed.
        const auto run = [&] {
            ++runs;
            summaryOpenDuringRun = window->isVisible();
            QVERIFY(!execReturned);
        };
        // Messages and the notice match neither cast, so nothing is connected and the count stays
        // 0.
        if (auto* split = qobject_cast<frmSplitSummary*>(window.get()))
            connect(split, &frmSplitSummary::startSplit, this, run);
        if (auto* join = qobject_cast<frmJoinSummary*>(window.get()))
            connect(join, &frmJoinSummary::startJoin, this, run);

        bool targetVisible = false;
        QTimer::singleShot(0, window.get(), [&] {
            if (!lightFirst.isEmpty()) PointAt(Control(window.get(), lightFirst));
            QWidget* target = Control(window.get(), clickOn);
            QVERIFY2(target, "no such control");
            // Read before the click, since the click closes the dialog and hides everything in it.
            targetVisible = target->isVisible();
            QTest::mouseClick(target, Qt::LeftButton);
        });
        QTimer unstick;
        unstick.setSingleShot(true);
        connect(&unstick, &QTimer::timeout, window.get(), [&] { window->QDialog::done(-1); });
        unstick.start(30000);

        const int result = window->exec();
        // Set at once after exec(), so a run that starts any later is caught by the check in the
        // lambda.
        execReturned = true;

        QVERIFY(result != -1);
        QVERIFY(!window->isVisible());
        QVERIFY(targetVisible);
        // The count, not just a flag, shows that a click on a caption or a highlight does not
        // start a second run by reaching the picture as well.
        QCOMPARE(runs, runsStarted);
        if (runs > 0) QVERIFY(!summaryOpenDuringRun);
    }
};

// Makes the application and runs the tests. The class is declared in this source file, so the
// meta-object code generated for it has to be included here, below the class.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
