// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The split window, used as a user would: its controls when it opens, the two
// number boxes and the mode they hold, the browses through the file dialog,
// Start with its messages and summary, and splits from end to end.
#include "tests/ui/task_window_testing.h"
#include "tests/ui/window_testing.h"
#include "ui/clickable_label.h"
#include "ui/clickable_text_box.h"
#include "ui/common_dialog.h"
#include "ui/frmNotice.h"
#include "ui/frmSplit.h"
#include "ui/frmSplitMsg.h"
#include "ui/frmSplitProg.h"
#include "ui/frmSplitSummary.h"
#include "ui/frmStart.h"
#include "ui/text_progress_bar.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

using namespace kestrova;
using kestrova::testing::DialogWatch;
using kestrova::testing::FileDialogUser;
using kestrova::testing::CheckPlace;
using kestrova::testing::ReadBytes;
using kestrova::testing::RunFilesLeft;
using kestrova::testing::SomeBytes;
using kestrova::testing::WhenShown;

namespace {

using Progress = QList<QPair<QString, int>>;
using Summary = QStringList;

// A file of `length` bytes; past a few megabytes a sparse one, cheap at any size.
void MakeFile(const QString& path, qint64 length) {
    // The limit is 4 << 20, or 4194304 bytes. Up to it the file gets real contents from SomeBytes,
    // which a test can compare with the split files; past it, resize only sets the length. A check
    // that fails here returns from this helper alone, so the calling test runs on with the failure
    // recorded.
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    if (length <= (qint64(4) << 20))
        QCOMPARE(file.write(SomeBytes(length)), length);
    else
        QVERIFY(file.resize(length));
}

// Stops at a null control, so a lookup by name that finds nothing is recorded as a failure instead
// of crashing in mouseClick. As in MakeFile, only this helper returns then, not its caller.
void Click(QWidget* control) {
    QVERIFY2(control, "no such control");
    QTest::mouseClick(control, Qt::LeftButton);
}

// The split files of `base` that exist, by name.
QStringList SplitFiles(const QString& folder) {
    // The pattern takes names with ".0" in them, such as movie.avi.0000, and leaves out the
    // source, its .sha256 file and the .recovery files. A number from 1000 up would not match, so
    // it suits short series like the ones here.
    return QDir(folder).entryList({"*.0*"}, QDir::Files, QDir::Name);
}

// What the split window's message dialog showed, with whether a progress window
// stood open under each message and what a run kept in `runFolder` meanwhile
// (RunFilesLeft); it closes each with OK.
struct Messages {
    // The fields come before the watch because its callback writes to them: they exist before it
    // can run and outlive it on destruction. The callback holds `this`, so an object has to stay
    // where it was made.
    QStringList shown;
    QList<bool> overProgress;
    QString runFolder;
    QStringList runFilesAtMessages;
    DialogWatch<frmSplitMsg> watch{[this](frmSplitMsg* dialog) {
        shown.append(dialog->Label2->text());
        // With no folder set this step is skipped, so only a test that sets runFolder before Start
        // gets entries in runFilesAtMessages.
        if (!runFolder.isEmpty()) runFilesAtMessages += RunFilesLeft(runFolder);
        bool open = false;
        // The progress window is looked up among the top-level widgets, since the test holds no
        // pointer to it. A hidden one does not count. One entry is added per message, false
        // included, so the list lines up with `shown`.
        for (QWidget* widget : QApplication::topLevelWidgets())
            open = open || (qobject_cast<frmSplitProg*>(widget) && widget->isVisible());
        overProgress.append(open);
        // The click comes last because it closes the dialog; text, files and windows have to be
        // read while the message still stands.
        Click(dialog->Picture10);
    }};
};

// Closes each split summary with "Split..." or "Cancel", keeping its six texts.
struct Summaries {
    // True presses "Split...", so the run goes ahead; false presses "Cancel", so nothing is
    // written. The choice holds for every summary that appears while the object lives.
    explicit Summaries(bool choosingSplit) : split(choosingSplit) {}
    const bool split;
    QList<Summary> shown;
    DialogWatch<frmSplitSummary> watch{[this](frmSplitSummary* summary) {
        // The order of the six texts is what the tests index by: source name, source size, name of
        // the split files, their folder, the parts and their number.
        shown.append({summary->Text1->text(), summary->Text2->text(), summary->Text3->text(),
                      summary->Text4->text(), summary->Text5->text(), summary->Text6->text()});
        Click(split ? summary->Picture9 : summary->Picture10);
    }};
};

// Looks at both boxes: the size box has to be writable and the number box locked. It is false in
// number mode, and also when both are writable or both are locked.
bool InSizeMode(const frmSplit& window) {
    return !window.splsize->isReadOnly() && window.splnum->isReadOnly();
}

// As first argument, with a folder as second, it makes this same executable run SplitOntoAFolder
// instead of the tests. copyFailureEndsTheProgramWithoutTheMenu passes it and main looks for it.
const char* const kChildOption = "--split-onto-a-folder";

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the test of
// the same name, which then runs once per row and reads its columns with QFETCH under the same
// names and types. The window, the temporary folder and the scripted user of the file dialog are
// members from the base class. In a table, "%1" stands for the temporary folder, and Placed puts
// the real path in.
class SplitWindowTest : public kestrova::testing::TaskWindowTest<frmSplit> {
    Q_OBJECT

    // Chooses `path` as the source through the file dialog.
    void BrowseSource(const QString& path) {
        // The answer has to be queued before the click, because the dialog asks for it while the
        // click is still being handled.
        user.answers.push_back(path);
        Click(window->Picture5);
    }

    // Types the size of one split file, or clicks into the number box and types
    // the number of split files.
    void EnterNumbers(const QString& size, const QString& unit, const QString& count) {
        // An empty count is what selects size mode, so a row can leave both empty to test an empty
        // size box. The click into a box also empties and locks the other one, so the two are not
        // filled together.
        if (count.isEmpty()) {
            Click(window->splsize);
            QTest::keyClicks(window->splsize, size);
        } else {
            Click(window->splnum);
            QTest::keyClicks(window->splnum, count);
        }
        // The unit box is editable, so setCurrentText puts in text that is not in its list too.
        // The "kb" row relies on this. The unit is set in number mode as well.
        window->Combo1->setCurrentText(unit);
    }

    // The window after its summary has closed: back to the size of one split file,
    // with the size box empty and focused, and beside "Size :" the size of the
    // source in its box ("0" once a split has emptied it).
    void CheckResetAfterSummary(const QString& size) {
        // A failed check leaves this helper but not the test that called it.
        QVERIFY(InSizeMode(*window));
        QVERIFY(window->splsize->text().isEmpty());
        QVERIFY(window->splnum->text().isEmpty());
        // The window's own focusWidget is asked, not the application's, so the check does not
        // depend on the window being the active one on the desktop.
        QCOMPARE(window->focusWidget(), window->splsize);
        QCOMPARE(window->Label8->text(), size);
    }

private slots:
    // Qt Test calls init before and cleanup after each test and each data row, so a row starts
    // with a newly opened window and sees no text or mode left by the one before.
    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    void opensInItsDesignState() {
        QCOMPARE(window->Label8->text(), QString("0"));
        QCOMPARE(window->Label8->toolTip(), QString("Source File size"));
        QVERIFY(window->openfile->text().isEmpty());
        QVERIFY(window->savefile->text().isEmpty());
        QCOMPARE(window->Combo1->currentText(), QString("KB"));
        QCOMPARE(window->Combo2->currentText(), QString("1x"));
        // Other tests put "kb" and "7x" into these boxes, which works only while both are
        // editable.
        QVERIFY(window->Combo1->isEditable() && window->Combo2->isEditable());
        QStringList units, speeds;
        for (int i = 0; i < window->Combo1->count(); ++i) units << window->Combo1->itemText(i);
        for (int i = 0; i < window->Combo2->count(); ++i) speeds << window->Combo2->itemText(i);
        QCOMPARE(units, (QStringList{"KB", "MB", "GB"}));
        QCOMPARE(speeds, (QStringList{"1x", "2x", "3x", "4x", "5x"}));
        QVERIFY(InSizeMode(*window));
        QCOMPARE(window->opnsav->objectName(), QString("opnsav"));
        QVERIFY(window->opnsav->FileName.isEmpty());

        // Only the size box takes typing, up to its length.
        QTest::keyClicks(window->splnum, "12");
        QTest::keyClicks(window->splsize, "123456789");
        // Both boxes are checked after typing into both. Of the nine digits the size box keeps the
        // first seven, its maximum length.
        QVERIFY(window->splnum->text().isEmpty());
        QCOMPARE(window->splsize->text(), QString("1234567"));
        QCOMPARE(window->splsize->maxLength(), 7);
        QCOMPARE(window->splnum->maxLength(), 3);
    }

    void controlsSitWhereDesigned_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("place"); // an empty size: a label sized to its text
        QTest::addColumn<QString>("text");
        // control            name           left top  width height        text
        QTest::newRow("Picture6")  << "Picture6"  << QRect(49,  152, 48,  48) << "1";
        QTest::newRow("Picture7")  << "Picture7"  << QRect(49,  220, 48,  48) << "2";
        QTest::newRow("Picture9")  << "Picture9"  << QRect(49,  289, 48,  48) << "3";
        QTest::newRow("Picture10") << "Picture10" << QRect(49,  358, 48,  48) << "4";
        QTest::newRow("Label11")   << "Label11"   << QRect(103, 154, 0,   0)  << "Select a file to split...";
        QTest::newRow("openfile")  << "openfile"  << QRect(104, 168, 434, 25) << "";
        QTest::newRow("Picture5")  << "Picture5"  << QRect(542, 168, 24,  24) << "";
        QTest::newRow("Label7")    << "Label7"    << QRect(104, 194, 0,   0)  << "Size :";
        QTest::newRow("Label8")    << "Label8"    << QRect(138, 194, 129, 17) << "0";
        QTest::newRow("Label12")   << "Label12"   << QRect(103, 224, 0,   0)  << "Save to...";
        QTest::newRow("savefile")  << "savefile"  << QRect(104, 238, 434, 25) << "";
        QTest::newRow("Picture8")  << "Picture8"  << QRect(542, 239, 24,  24) << "";
        QTest::newRow("Label13")   << "Label13"   << QRect(103, 293, 0,   0)  << "Split by Size...";
        QTest::newRow("splsize")   << "splsize"   << QRect(104, 309, 70,  21) << "";
        QTest::newRow("Combo1")    << "Combo1"    << QRect(175, 309, 45,  21) << "";
        QTest::newRow("Label1(0)") << "Label1(0)" << QRect(239, 314, 0,   0)  << "or";
        QTest::newRow("Label2(0)") << "Label2(0)" << QRect(277, 293, 0,   0)  << "No# of pieces...";
        QTest::newRow("splnum")    << "splnum"    << QRect(277, 309, 79,  21) << "";
        QTest::newRow("Label4")    << "Label4"    << QRect(104, 364, 0,   0)  << "Speed:";
        QTest::newRow("Combo2")    << "Combo2"    << QRect(104, 379, 58,  21) << "";
        QTest::newRow("Picture11") << "Picture11" << QRect(298, 420, 48,  48) << "";
        QTest::newRow("Label14")   << "Label14"   << QRect(303, 471, 0,   0)  << "Start";
    }
    void controlsSitWhereDesigned() {
        // There is one row per control, so a control that has moved is reported under its own name
        // and the others are still checked.
        QFETCH(QString, control);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        CheckPlace(window.get(), control, place, text);
    }

    void controlsHaveTheirLook() {
        QCOMPARE(window->openfile->font().family(), QString("Tahoma"));
        QCOMPARE(window->savefile->font().pointSizeF(), 8.25);
        QVERIFY(window->splsize->font().bold() && window->splnum->font().bold());
        QCOMPARE(window->splnum->font().pointSizeF(), 8.25);
        QCOMPARE(window->Label14->font().pointSizeF(), 12.0);
        QVERIFY(window->Label14->font().bold());
        QCOMPARE(window->Label11->font().family(), QString("Verdana"));
        // A braced list needs one element type, hence the casts to QWidget*. The list of images
        // below needs none, as its three members share a type.
        for (QWidget* clickable : {static_cast<QWidget*>(window->Picture5),
                                   static_cast<QWidget*>(window->Picture8),
                                   static_cast<QWidget*>(window->Picture11),
                                   static_cast<QWidget*>(window->Label14)})
            QCOMPARE(clickable->cursor().shape(), Qt::PointingHandCursor);
        for (QLabel* image : {window->Picture5, window->Picture8, window->Picture11})
            QVERIFY(!image->pixmap().isNull());
    }

    void clickIntoANumberBoxEmptiesAndLocksTheOther() {
        QTest::keyClicks(window->splsize, "100");
        // One click does three things, checked in turn: it drops the "100" in the size box, locks
        // that box and unlocks this one.
        Click(window->splnum);
        QVERIFY(window->splsize->text().isEmpty());
        QVERIFY(window->splsize->isReadOnly());
        QVERIFY(!window->splnum->isReadOnly());
        QTest::keyClicks(window->splnum, "4");
        QCOMPARE(window->splnum->text(), QString("4"));
        // Typing into the locked box does what a click does.
        QTest::keyClicks(window->splsize, "9");
        // The box was locked when the key arrived, so the key both switched the mode and was
        // entered: the "9" is not lost, and the "4" in the other box is gone.
        QCOMPARE(window->splsize->text(), QString("9"));
        QVERIFY(window->splnum->text().isEmpty());
        QVERIFY(window->splnum->isReadOnly());

        Click(window->splsize);
        QVERIFY(window->splnum->text().isEmpty());
        QVERIFY(InSizeMode(*window));

        // Tab only passing through the locked box changes nothing; typing there
        // does what a click does.
        window->splsize->clear();
        QTest::keyClicks(window->splsize, "9");
        window->splnum->setFocus(Qt::TabFocusReason);
        // Focus that arrives by Tab makes the box writable but does not yet switch the mode.
        // Moving back locks it again and keeps the "9". The first key typed settles it: after the
        // "7" the size box is empty and locked.
        QVERIFY(!window->splnum->isReadOnly());
        window->splsize->setFocus(Qt::BacktabFocusReason);
        QVERIFY(InSizeMode(*window));
        QCOMPARE(window->splsize->text(), QString("9"));
        window->splnum->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(window->splnum, "7");
        QCOMPARE(window->splnum->text(), QString("7"));
        QVERIFY(window->splsize->text().isEmpty());
        QVERIFY(window->splsize->isReadOnly());
    }

    void browseForTheSource_data() {
        QTest::addColumn<QString>("typed"); // in the source box before the browse
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("openedIn"); // the folder the Open dialog opens in
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("saveTo");
        QTest::addColumn<QString>("size");
        // An answer without a value stands for Cancel in the file dialog; the same convention
        // holds in the other tables.
        const std::optional<QString> cancel;
        const QString typed = "%1/sub/typed.avi";
        // 1536 / 1024 gives the "1.5KB". The chosen path goes into the source box and is proposed
        // as Save-to as well, replacing the text that stood there.
        QTest::newRow("chosen") << "" << "movie.avi" << qint64(1536)
                                << std::optional<QString>("%1/movie.avi") << "" << "%1/movie.avi"
                                << "%1/movie.avi" << "1.5KB";
        QTest::newRow("chosen, no dot in its name") << "" << "README" << qint64(10)
                                                    << std::optional<QString>("%1/README") << ""
                                                    << "%1/README" << "%1/README" << "10Byte";
        // 3 << 30 is 3221225472 bytes, more than a signed 32-bit length can hold (2147483647), so
        // the size has to be measured in 64 bits. MakeFile only sets the length here, without
        // writing 3 GiB.
        QTest::newRow("chosen, over 2 GiB") << "" << "big.bin" << (qint64(3) << 30)
                                            << std::optional<QString>("%1/big.bin") << ""
                                            << "%1/big.bin" << "%1/big.bin" << "3GB";
        // No file is made for this row. The chosen path is still taken into both boxes, but the
        // size text is empty, which differs from the "0" of a window where nothing was chosen.
        QTest::newRow("chosen, cannot be measured") << "" << "" << qint64(0)
                                                    << std::optional<QString>("%1/gone.avi") << ""
                                                    << "%1/gone.avi" << "%1/gone.avi" << "";
        // The test does not create the folder "sub", so the expected folder comes from the typed
        // text alone, up to and including its last slash.
        QTest::newRow("chosen from the typed path's folder")
            << typed << "movie.avi" << qint64(1536) << std::optional<QString>("%1/movie.avi")
            << "%1/sub/" << "%1/movie.avi" << "%1/movie.avi" << "1.5KB";
        QTest::newRow("first browse cancelled") << "" << "" << qint64(0) << cancel << "" << ""
                                                << "typed Save-to" << "0";
        QTest::newRow("cancelled: the typed path stays")
            << typed << "" << qint64(0) << cancel << "%1/sub/" << typed << "typed Save-to" << "0";
    }
    void browseForTheSource() {
        QFETCH(QString, typed);
        QFETCH(QString, file);
        QFETCH(qint64, length);
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, openedIn);
        QFETCH(QString, source);
        QFETCH(QString, saveTo);
        QFETCH(QString, size);
        if (!file.isEmpty()) MakeFile(In(file), length);
        window->openfile->setText(Placed(typed));
        // This text makes a change visible: a chosen source has to replace it, a cancelled browse
        // has to leave it.
        window->savefile->setText("typed Save-to");
        // Only a real answer goes through Placed; one without a value is passed on as it is, so
        // that it still means Cancel.
        user.answers.push_back(answer ? std::optional<QString>(Placed(*answer)) : answer);

        Click(window->Picture5);

        // One click asks once. The request is compared field by field, with no file name proposed
        // even when a path was typed in the source box.
        QCOMPARE(user.asked.size(), size_t(1));
        QCOMPARE(user.asked[0].action, int(CommonDialog::Open));
        QCOMPARE(user.asked[0].title, QString("Kestrova! - Select file to split..."));
        QCOMPARE(user.asked[0].nameFilter, QString("All Files (*)"));
        QCOMPARE(user.asked[0].fileName, QString());
        QCOMPARE(user.asked[0].folder, Placed(openedIn));
        QCOMPARE(window->openfile->text(), Placed(source));
        QCOMPARE(window->savefile->text(), Placed(saveTo));
        QCOMPARE(window->Label8->text(), size);
        // The dialog's name is empty again afterwards, whether a file was chosen or not, so the
        // next browse does not start from it.
        QVERIFY(window->opnsav->FileName.isEmpty());
    }

    // Cancel in either dialog changes nothing, and no name of an earlier dialog
    // comes back: neither a Save-to name nor the one proposed in a cancelled Save.
    void cancelledBrowsesChangeNothing() {
        MakeFile(In("movie.avi"), 100);
        BrowseSource(In("movie.avi"));
        user.answers.push_back(In("film.avi"));
        Click(window->Picture8);
        user.answers.push_back(std::nullopt);
        Click(window->Picture8);
        user.answers.push_back(std::nullopt);
        Click(window->Picture5);

        // The four requests in order are the source, Save-to chosen as film.avi, Save-to
        // cancelled, and the source cancelled. The third proposes movie.avi, taken from the source
        // and not from film.avi; the fourth proposes nothing, though the third had just proposed
        // movie.avi.
        QCOMPARE(user.asked.size(), size_t(4));
        QCOMPARE(user.asked[2].fileName, QString("movie.avi"));
        QCOMPARE(user.asked[3].fileName, QString());
        QCOMPARE(window->openfile->text(), In("movie.avi"));
        QCOMPARE(window->savefile->text(), In("film.avi"));
        QCOMPARE(window->Label8->text(), QString("100Byte"));
    }

    void browseForTheSaveToPath_data() {
        AddSaveToBrowseColumns();
        const std::optional<QString> cancel;
        const QString typed = "%1/typed.avi"; // in the Save-to box before the browse
        // Folder, proposed name and filter are derived from the source path: "%1/movie.avi" gives
        // the folder "%1/", the name "movie.avi" and the extension for the filter. The filter is
        // listed twice, in its "text | pattern" form and as the file dialog gets it.
        QTest::newRow("chosen") << "%1/movie.avi" << std::optional<QString>("%1/out/film.avi")
                                << "%1/" << "movie.avi" << "*.avi | *.avi" << "*.avi (*.avi)"
                                << "%1/out/film.avi";
        QTest::newRow("cancelled: the typed path stays") << "%1/movie.avi" << cancel << "%1/"
                                                         << "movie.avi" << "*.avi | *.avi"
                                                         << "*.avi (*.avi)" << typed;
        // With no extension the pattern is "*.", which reaches the dialog as "*", so files of
        // every name are offered.
        QTest::newRow("source without extension") << "%1/readme" << cancel << "%1/" << "readme"
                                                  << "*. | *." << "*. (*)" << typed;
        // Without a slash in the source neither a folder nor a name is proposed, yet the filter
        // still follows the extension.
        QTest::newRow("source without a folder") << "movie.avi" << cancel << "" << ""
                                                 << "*.avi | *.avi" << "*.avi (*.avi)" << typed;
        QTest::newRow("source empty") << "" << std::optional<QString>("%1/film.avi") << "" << ""
                                      << "*. | *." << "*. (*)" << "%1/film.avi";
    }
    void browseForTheSaveToPath() {
        CheckSaveToBrowse("Kestrova! - Save splitted files as...");
    }

    void startShowsThePlanningMessageAndChangesNothing_data() {
        QTest::addColumn<qint64>("length"); // of the source file; -1: no file
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("saveTo");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        const QString source = "%1/movie.avi";
        // Save-to is empty here too, so the row also fixes the order of the checks: the source is
        // asked for before Save-to.
        QTest::newRow("source empty") << qint64(-1) << "" << "" << "100" << "KB" << ""
                                      << "Enter the name of the file to split.";
        QTest::newRow("Save-to empty") << qint64(5000) << source << "" << "1" << "KB" << ""
                                       << "Enter the name of the file to save the split file as.";
        QTest::newRow("size empty") << qint64(5000) << source << source << "" << "KB" << ""
                                    << "Enter size of one split file.";
        QTest::newRow("size with a point") << qint64(5000) << source << source << "1.5" << "KB"
                                           << "" << "Only integer values allowed for split size.";
        QTest::newRow("number one") << qint64(5000) << source << source << "" << "KB" << "1"
                                    << "File can not be split into zero or one part.";
        // 1 KB is 1024 bytes, exactly the length of the source. Equal lengths are refused as well,
        // since the split would give a single file.
        QTest::newRow("source no longer than a split file")
            << qint64(1024) << source << source << "1" << "KB" << ""
            << "Size of source file is smaller than split part.";
        // 10001 * 1024 bytes at 1024 bytes each make 10001 split files, one more than allowed. The
        // length is past the 4 MiB limit in MakeFile, so the file is made by resize.
        QTest::newRow("more than 10000 split files")
            << qint64(10001 * 1024) << source << source << "1" << "KB" << ""
            << "A split can make at most 10000 split files; this one would make 10001. Enter a "
               "larger split size or a smaller number of split files.";
        QTest::newRow("more split files than bytes")
            << qint64(5) << source << source << "" << "KB" << "9"
            << "File '%1/movie.avi' has only 5 bytes and can not be split into 9 parts.";
        // The source exists and is long enough; the unit alone leads to this message, because
        // units are matched with their case.
        QTest::newRow("unit in lower case") << qint64(5000) << source << source << "1" << "kb" << ""
                                            << "File '%1/movie.avi' not found or some unexpected error.";
        QTest::newRow("source missing") << qint64(-1) << source << source << "1" << "KB" << ""
                                        << "File '%1/movie.avi' not found or some unexpected error.";
        // The source exists in this row as well. The message names the source, although it is
        // Save-to that lacks a folder.
        QTest::newRow("Save-to without a folder") << qint64(5000) << source << "movie.avi" << "1"
                                                  << "KB" << ""
                                                  << "File '%1/movie.avi' not found or some unexpected error.";
    }
    void startShowsThePlanningMessageAndChangesNothing() {
        QFETCH(qint64, length);
        QFETCH(QString, source);
        QFETCH(QString, saveTo);
        QFETCH(QString, size);
        QFETCH(QString, unit);
        QFETCH(QString, count);
        QFETCH(QString, message);
        if (length >= 0) MakeFile(In("movie.avi"), length);
        window->openfile->setText(Placed(source));
        window->savefile->setText(Placed(saveTo));
        EnterNumbers(size, unit, count);
        // Taken before Start so that the mode can be compared afterwards: the rows with a count
        // have to stay in number mode, the others in size mode.
        const bool sizeMode = InSizeMode(*window);
        // Both watches have to exist before the click, because the dialogs open and close while it
        // is being handled. Should a summary appear after all, it is cancelled and then counted,
        // so the test fails rather than waits.
        Messages messages;
        Summaries summaries(false);

        Click(window->Picture11);

        QCOMPARE(messages.shown, QStringList{Placed(message)});
        QVERIFY(summaries.shown.isEmpty());
        QCOMPARE(window->openfile->text(), Placed(source));
        QCOMPARE(window->savefile->text(), Placed(saveTo));
        // In a row with a count, the click into the number box had already emptied the size box.
        QCOMPARE(window->splsize->text(), count.isEmpty() ? size : QString());
        QCOMPARE(window->splnum->text(), count);
        QCOMPARE(InSizeMode(*window), sizeMode);
        // The paths were set as text and not browsed for, so the label still shows its opening
        // "0"; Start does not fill it in.
        QCOMPARE(window->Label8->text(), QString("0"));
    }

    // A typed speed the copy cannot use is refused at Start; nothing ends the program.
    void aSpeedItCannotUseIsRefusedBeforeTheSummary() {
        MakeFile(In("movie.avi"), 5000);
        window->openfile->setText(In("movie.avi"));
        window->savefile->setText(In("movie.avi"));
        EnterNumbers("1", "KB", "");
        // "7x" is not in the list; the box keeps it because it is editable.
        window->Combo2->setCurrentText("7x");
        Messages messages;
        Summaries summaries(false);

        Click(window->Picture11);

        QCOMPARE(messages.shown,
                 QStringList{"Speed '7x' is not one of 1x, 2x, 3x, 4x and 5x. Choose one of them."});
        QVERIFY(summaries.shown.isEmpty());
        QVERIFY(window->isVisible());
        // The first split file would have the number 0000, so its absence shows that nothing was
        // written.
        QVERIFY(!QFile::exists(In("movie.avi.0000")));
    }

    void cancelledSummaryKeepsThePathsAndResetsTheNumbers_data() {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("count");
        QTest::addColumn<Summary>("summary");
        // 2500 / 1024 is 2.441, shown as "2.44KB". Two split files of 1024 bytes leave 2500 - 2048
        // = 452 for the third. A size of exactly 1024 stays in the smaller unit, hence "1024Byte"
        // and not "1KB".
        QTest::newRow("by size") << qint64(2500) << "1" << "KB" << ""
                                 << Summary{"movie.avi", "2.44KB", "movie.avi", "%1/",
                                            "Part '0 to 1' of 1024Byte & Part '2' of 452Byte", "3"};
        QTest::newRow("by number") << qint64(1000) << "" << "KB" << "3"
                                   << Summary{"movie.avi", "1000Byte", "movie.avi", "%1/",
                                              "Part '0 to 1' of 333Byte & Part '2' of 333Byte", "3"};
        // The same rule one step higher: each 1 GB part is shown as "1024MB", while the whole
        // source, above that limit, is shown as "3GB".
        QTest::newRow("over 2 GiB") << (qint64(3) << 30) << "1" << "GB" << ""
                                    << Summary{"movie.avi", "3GB", "movie.avi", "%1/",
                                               "Part '0 to 1' of 1024MB & Part '2' of 1024MB", "3"};
    }
    void cancelledSummaryKeepsThePathsAndResetsTheNumbers() {
        QFETCH(qint64, length);
        QFETCH(QString, size);
        QFETCH(QString, unit);
        QFETCH(QString, count);
        QFETCH(Summary, summary);
        MakeFile(In("movie.avi"), length);
        BrowseSource(In("movie.avi"));
        EnterNumbers(size, unit, count);
        window->Combo2->setCurrentText("3x");
        Messages messages;
        Summaries summaries(false);

        // The "Start" label is clicked here instead of the picture above it; both start the split.
        Click(window->Label14);

        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(summaries.shown.size(), 1);
        for (QString& text : summary) text = Placed(text);
        QCOMPARE(summaries.shown.front(), summary);
        QCOMPARE(window->openfile->text(), In("movie.avi"));
        QCOMPARE(window->savefile->text(), In("movie.avi"));
        QCOMPARE(window->Combo1->currentText(), unit);
        QCOMPARE(window->Combo2->currentText(), QString("3x"));
        // The size beside "Size :" has to be the one the summary showed, because the source is
        // still in its box after Cancel.
        CheckResetAfterSummary(summary[1]);
        QVERIFY(SplitFiles(folder->path()).isEmpty());
    }

    // The summary names the split files as they are written: after the source,
    // when Save-to names a folder or another name.
    void summaryNamesTheSplitFilesAsWritten_data() {
        QTest::addColumn<QString>("saveTo");
        QTest::newRow("a folder") << "%1/out/";
        QTest::newRow("another name") << "%1/out/film.avi";
    }
    void summaryNamesTheSplitFilesAsWritten() {
        QFETCH(QString, saveTo);
        QVERIFY(QDir(folder->path()).mkdir("out"));
        MakeFile(In("movie.avi"), 2500);
        BrowseSource(In("movie.avi"));
        window->savefile->setText(Placed(saveTo));
        EnterNumbers("1", "KB", "");
        Messages messages;
        Summaries summaries(true);

        Click(window->Picture11);

        QCOMPARE(messages.shown, QStringList{"Split Complete!"});
        QCOMPARE(summaries.shown.size(), 1);
        // Entries 2 and 3 are the name of the split files and their folder. Both rows expect the
        // same pair: "film.avi" in Save-to counts for its folder only.
        QCOMPARE(summaries.shown.front().mid(2, 2), (QStringList{"movie.avi", In("out/")}));
        QCOMPARE(SplitFiles(In("out")), (QStringList{"movie.avi.0000", "movie.avi.0001", "movie.avi.0002"}));
    }

    // A split over an older series deletes the recovery files that its checksum
    // file listed, unchanged, and says so; one it did not list, or that changed
    // since, stays.
    void splitDeletesTheRecoveryFilesOfAnOlderSeries() {
        MakeFile(In("movie.avi"), 2500);
        // One object serves both splits, so it stands outside the block below. The message watch
        // of the first split has to end with that block, or two watches would answer the message
        // of the second.
        Summaries summaries(true);
        {
            Messages first;
            BrowseSource(In("movie.avi"));
            EnterNumbers("1", "KB", "");
            Click(window->Picture11);
            QCOMPARE(first.shown, QStringList{"Split Complete!"});
        }
        // The older series, as a split with recovery files and a later one killed
        // part way left it: its checksum file lists recovery files 1 and 3; 2 is
        // listed nowhere, 3 changed since. A new split has none: all three go.
        const QByteArray older = "older recovery file", changed = "changed since";
        // The first split wrote this file. Opening it with Append keeps its lines and adds two in
        // the same form: the SHA-256 in hex, two spaces, the name.
        QFile sums(In("movie.avi.sha256"));
        QVERIFY(sums.open(QIODevice::Append));
        for (const char* name : {"movie.avi.recovery1", "movie.avi.recovery3"})
            sums.write(QCryptographicHash::hash(older, QCryptographicHash::Sha256).toHex() + "  " + name + "\n");
        sums.close();
        // Both added lines hold the checksum of `older`. It fits the first file, while the third
        // holds other bytes and so does not match its line; the second has no line at all.
        for (const auto& [name, bytes] : {std::pair{"movie.avi.recovery1", older},
                                          std::pair{"movie.avi.recovery2", older},
                                          std::pair{"movie.avi.recovery3", changed}}) {
            QFile file(In(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
        }
        Messages messages;
        // The first split emptied both path boxes when it ended, so the source has to be chosen
        // again.
        BrowseSource(In("movie.avi"));
        EnterNumbers("1", "KB", "");

        Click(window->Picture11);

        // The message names the three files in the order of their numbers. Neither a missing line
        // nor a checksum that does not match spares a file.
        QCOMPARE(messages.shown, QStringList{"Split Complete! The recovery files 'movie.avi.recovery1', "
                                             "'movie.avi.recovery2' and 'movie.avi.recovery3' of an older split "
                                             "were deleted."});
        for (const char* name : {"movie.avi.recovery1", "movie.avi.recovery2", "movie.avi.recovery3"})
            QVERIFY2(!QFile::exists(In(name)), name);
        QCOMPARE(SplitFiles(folder->path()), (QStringList{"movie.avi.0000", "movie.avi.0001", "movie.avi.0002"}));
    }

    void splitFromEndToEnd_data() {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<std::optional<QString>>("saveTo"); // nothing: the proposed source path
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("start"); // the control clicked
        QTest::addColumn<QList<qint64>>("splitFiles");
        // Each pair is the text on the progress bar and its value in percent, in the order they
        // appear.
        QTest::addColumn<Progress>("progress");
        QTest::addColumn<QString>("result");
        const std::optional<QString> proposed;
        QTest::newRow("by size, next to the source")
            << qint64(2500) << proposed << "1" << "" << "1x" << false << "Picture11"
            << QList<qint64>{1024, 1024, 452}
            << Progress{{"1/3", 33}, {"2/3", 67}, {"3/3", 100}} << "Split Complete!";
        // 8000 / 8 gives 1000 bytes each. Halves in the percentages go to the even number: 12.5
        // becomes 12 and 37.5 becomes 38, 62.5 becomes 62 and 87.5 becomes 88. The split files are
        // still named after movie.avi, not copy.avi.
        QTest::newRow("by number, into another folder")
            << qint64(8000) << std::optional<QString>("out/copy.avi") << "" << "8" << "5x" << false
            << "Label14" << QList<qint64>{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}
            << Progress{{"1/8", 12}, {"2/8", 25}, {"3/8", 38}, {"4/8", 50},
                        {"5/8", 62}, {"6/8", 75}, {"7/8", 88}, {"8/8", 100}}
            << "Split Complete!";
        // Stop is clicked as soon as the progress window is up, so neither a split file nor a step
        // of progress is expected.
        QTest::newRow("stopped within the first second")
            << qint64(2500) << proposed << "1" << "" << "1x" << true << "Picture11"
            << QList<qint64>{} << Progress{} << "Split Stopped!";
    }
    void splitFromEndToEnd() {
        QFETCH(qint64, length);
        QFETCH(std::optional<QString>, saveTo);
        QFETCH(QString, size);
        QFETCH(QString, count);
        QFETCH(QString, speed);
        QFETCH(bool, stop);
        QFETCH(QString, start);
        QFETCH(QList<qint64>, splitFiles);
        QFETCH(Progress, progress);
        QFETCH(QString, result);
        QDir(folder->path()).mkdir("out");
        MakeFile(In("movie.avi"), length);
        // Read before the run, so the split files are compared with the source as it was when the
        // split began.
        const QByteArray source = ReadBytes(In("movie.avi"));
        BrowseSource(In("movie.avi"));
        if (saveTo) {
            user.answers.push_back(In(*saveTo));
            Click(window->Picture8);
        }
        EnterNumbers(size, "KB", count);
        window->Combo2->setCurrentText(speed);

        Progress seen;
        int progressWindows = 0;
        WhenShown<frmSplitProg> progressWindow([&](frmSplitProg* shown) {
            ++progressWindows;
            // The bar's text is read at the moment its value changes, so the run has to set the
            // text before the value; the other way round, 33 would be paired with the text before
            // "1/3". valueChanged is sent only for a new value, so the bar's starting value is not
            // recorded.
            connect(shown->vbalProgressBar1, &QProgressBar::valueChanged, shown,
                    [&seen, shown](int value) {
                        seen.append({shown->vbalProgressBar1->format(), value});
                    });
            // The click waits for the event loop, so it comes after the window has finished
            // showing and not in the middle of it.
            if (stop)
                QTimer::singleShot(0, shown, [shown] { Click(shown->Picture2); });
        });
        Summaries summaries(true);
        Messages messages;
        // Has to be set before Start; without it the check of the run's files at the message would
        // compare two empty lists.
        messages.runFolder = folder->path();

        // The row gives the control by object name. If nothing has that name, Click records it as
        // a failure.
        Click(window->findChild<QWidget*>(start));

        QCOMPARE(summaries.shown.size(), 1);
        QCOMPARE(progressWindows, 1);
        QCOMPARE(seen, progress);
        QCOMPARE(messages.shown, QStringList{result});
        // Exactly one message, shown while the progress window was still open, for a stopped split
        // as well as a finished one.
        QCOMPARE(messages.overProgress, QList<bool>{true});
        // The run has let go of its lock and temporary files by the time it says it has ended.
        QCOMPARE(messages.runFilesAtMessages, QStringList());
        QCOMPARE(RunFilesLeft(folder->path()), QStringList());
        const QString savedIn = saveTo ? In("out") : folder->path();
        QStringList names;
        // Four digits padded with zeros: 0 gives movie.avi.0000.
        for (int i = 0; i < splitFiles.size(); ++i)
            names << QString("movie.avi.%1").arg(i, 4, 10, QChar('0'));
        QCOMPARE(SplitFiles(savedIn), names);
        // `from` is where the next split file begins in the source. For 2500 bytes it goes 0,
        // 1024, 2048 and ends at 2500, so the pieces follow each other without gap or overlap.
        qint64 from = 0;
        for (int i = 0; i < splitFiles.size(); ++i) {
            QCOMPARE(ReadBytes(savedIn + "/" + names[i]), source.mid(from, splitFiles[i]));
            from += splitFiles[i];
        }
        // The total has to reach the source's length, which also guards against a row whose sizes
        // do not add up. A stopped split has no files and leaves it at 0.
        QCOMPARE(from, stop ? 0 : length);
        // Unlike a cancelled summary, a split that was begun empties both paths, even when it was
        // stopped. The speed is kept.
        QVERIFY(window->openfile->text().isEmpty());
        QVERIFY(window->savefile->text().isEmpty());
        QCOMPARE(window->Combo2->currentText(), speed);
        CheckResetAfterSummary("0");
    }

    // The program ends inside the run; it does so in a program of its own.
    void copyFailureEndsTheProgramWithoutTheMenu() {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Hands on the platform plugin in use here, so the child runs on the same one even if it
        // was chosen on this program's command line.
        environment.insert("QT_QPA_PLATFORM", QGuiApplication::platformName());
        child.setProcessEnvironment(environment);
        // The child works in this test's temporary folder, which stays with the parent; the child
        // may end without running its destructors and has nothing of its own to clear away.
        child.start(QCoreApplication::applicationFilePath(), {kChildOption, folder->path()});
        QVERIFY(child.waitForFinished(60000));

        // A crash would give another exit status, so this tells a deliberate end from one. The
        // code is compared separately.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), kFailedCopyExitStatus);
        const QStringList said =
            QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // The whole list is compared, so one line more, such as "exit handlers ran" or "Start
        // returned", fails the test just as a missing line does.
        QCOMPARE(said, (QStringList{
                           "message: Unexpected Error while splitting. Application will close.",
                           "over the open progress window",
                           "ending, with the split and progress windows open"}));
    }
};

// The program side of copyFailureEndsTheProgramWithoutTheMenu: from the main
// menu, splits where a folder stands in the way of the second split file (found
// only when the copy gives it its name), and says on standard output
// what it saw. Whatever would run after the ending (the split window's close,
// which brings the menu back, exit handlers, destructors) would say so too.
static int SplitOntoAFolder(const QDir& folder) {
    // This line, "split window closed", "Start returned" and "the program ended normally" are not
    // in the list the parent expects. Printing one of them shows that the program went on past the
    // point where it should have ended.
    std::atexit([] { std::puts("exit handlers ran"); });
    MakeFile(folder.filePath("movie.avi"), 2500);
    // 2500 bytes at 1 KB make three split files, and this folder has the name of the second. The
    // folder inside keeps it from being empty, so a plain directory removal cannot clear it.
    folder.mkpath("out/movie.avi.0001/inside");
    // The answers are used in order: first the source for the Open dialog, then Save-to for the
    // Save dialog.
    FileDialogUser user{{folder.filePath("movie.avi"), folder.filePath("out/movie.avi")}, {}};
    frmStart menu;
    frmSplit* split = nullptr;

    const auto splitOntoAFolder = [&] {
        Click(menu.Picture5);
        // The menu makes the split window itself, so it has to be found among the top-level
        // widgets after the click.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<frmSplit*>(widget)) split = found;
        if (!split) return;
        QObject::connect(split, &MainWindow::unloaded, [] { std::puts("split window closed"); });
        // Has to come before the two browse clicks, so that the queued answers are used in place
        // of a real dialog waiting for someone.
        split->opnsav->SetChooser(user.chooser());
        Click(split->Picture5);
        Click(split->Picture8);
        // No click is needed first: the window opens in size mode with KB selected, so this asks
        // for split files of 1024 bytes.
        QTest::keyClicks(split->splsize, "1");
        Click(split->Picture11);
        std::puts("Start returned");
    };
    // The notice starts the whole sequence. Its button is clicked first, and the split is put off
    // to the event loop so that it does not run inside the notice's own callback.
    DialogWatch<frmNotice> notice([&](frmNotice* shown) {
        Click(shown->Picture10);
        QTimer::singleShot(0, &menu, splitOntoAFolder);
    });
    Summaries summaries(true);
    DialogWatch<frmSplitMsg> messages([](frmSplitMsg* dialog) {
        std::printf("message: %s\n", qPrintable(dialog->Label2->text()));
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<frmSplitProg*>(widget) && widget->isVisible())
                std::puts("over the open progress window");
        Click(dialog->Picture10);
    });
    WhenShown<frmSplitProg> progress([&](frmSplitProg* shown) {
        // Called at the point where the run ends the program. The line is printed only if the
        // split and progress windows are still open and the menu is still hidden. `shown` is
        // captured by value because the parameter is gone by the time this runs; the other
        // captures belong to the surrounding function, which is still in exec then.
        shown->SetProgramEnd([&, shown] {
            if (split && split->isVisible() && shown->isVisible() && !menu.isVisible())
                std::puts("ending, with the split and progress windows open");
        });
    });
    // The watches above have to be in place before the menu shows, since the notice sets
    // everything else going.
    menu.show();
    // A copy failure ends the program inside this call. If exec does return, the line printed
    // after it makes the parent's comparison fail.
    const int status = QApplication::exec();
    std::puts("the program ended normally");
    return status;
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Fixes points to pixels at 96 DPI, so fonts come out the same on different screens: 8.25
    // points are 11 pixels and 12 points are 16. The places and sizes checked for labels depend on
    // this.
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    // Checked before qExec, which would otherwise try to read the option as one of its own. The
    // QByteArray makes this a comparison of the text; two plain char pointers would be compared by
    // address.
    if (argc == 3 && QByteArray(argv[1]) == kChildOption)
        return SplitOntoAFolder(QDir(QString::fromLocal8Bit(argv[2])));
    SplitWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "split_window_test.moc"
