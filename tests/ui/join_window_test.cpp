// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The join window, used as a user would: its controls when it opens, the two
// browses through the file dialog, Start with its messages and summary, and
// joins from end to end, including the series that the join refuses, the split
// files it cannot delete and those it rebuilds from the recovery files.
#include "tests/support/locked.h"
#include "tests/support/recovery_series.h"
#include "tests/ui/task_window_testing.h"
#include "tests/ui/window_testing.h"
#include "ui/clickable_label.h"
#include "ui/common_dialog.h"
#include "ui/frmJoin.h"
#include "ui/frmJoinProg.h"
#include "ui/frmJoinSummary.h"
#include "ui/message_dialog.h"
#include "ui/replace_question.h"
#include "ui/text_progress_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

#include <optional>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

using Progress = QList<QPair<QString, int>>;
using Summary = QStringList;

QString PartName(int index) { return QString("movie.avi.%1").arg(index, 4, 10, QChar('0')); }

// A message as the join message dialog shows it.
QString JoinMessage(const QString& text) { return "kestrova::frmJoinMsg: " + text; }

// The bar after each of `parts` split files.
Progress Counted(int parts, const QList<int>& percents) {
    Progress progress;
    for (int k = 1; k <= percents.size(); ++k)
        progress.append({QString("%1/%2").arg(k).arg(parts), percents[k - 1]});
    return progress;
}

// What the user saw after one click on Start: the summaries, the progress
// windows with every state of their bar, the questions before a file is replaced
// and the messages with their dialog; and what the run kept in the test's folder
// (RunFilesLeft) while each message showed.
struct Seen {
    QList<Summary> summaries;
    int progressWindows = 0;
    Progress progress;
    QStringList questions;
    QStringList messages;
    QStringList runFilesAtMessages;
};

// How the user answers the question before a file is replaced.
enum class Reply { ClickYes, ClickNo, Enter, TabThenEnter, Escape, CloseDialog };

// Answers the question as `reply` says, with the pointer or the keyboard.
void Answer(ReplaceQuestion* question, Reply reply) {
    switch (reply) {
    case Reply::ClickYes:
        Click(question->Picture9);
        return;
    case Reply::ClickNo:
        Click(question->Picture10);
        return;
    case Reply::CloseDialog:
        question->close();
        return;
    default:
        break;
    }
    question->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(question, kPatience));
    if (reply == Reply::TabThenEnter) QTest::keyClick(question->windowHandle(), Qt::Key_Tab);
    QTest::keyClick(question->windowHandle(), reply == Reply::Escape ? Qt::Key_Escape : Qt::Key_Return);
}

} // namespace

Q_DECLARE_METATYPE(Reply)

class JoinWindowTest : public TaskWindowTest<frmJoin> {
    Q_OBJECT

    // Writes the split files parts/movie.avi.0000 onwards, each of other bytes
    // and another length, all but the one of index `missing`; returns the whole
    // that they were cut from.
    QByteArray MakeSeries(int parts, int missing = -1) {
        QDir(folder->path()).mkpath("parts");
        QDir(folder->path()).mkpath("out");
        QByteArray source;
        for (int i = 0; i < parts; ++i) {
            const QByteArray piece(1000 + 10 * i, char('a' + i));
            if (i != missing) WriteBytes(In("parts/" + PartName(i)), piece);
            source += piece;
        }
        return source;
    }

    QStringList Listed(const QString& subfolder) const {
        return QDir(In(subfolder)).entryList(QDir::Files, QDir::Name);
    }

    // Clicks `control` to start, answers the summary with "Join..." or "Cancel",
    // clicks Stop as soon as a progress window opens when asked to, answers each
    // question as `reply` says, and closes every message with OK.
    Seen Start(bool join, bool stop = false, const char* control = "Picture11") {
        Seen seen;
        DialogWatch<ReplaceQuestion> questions([&](ReplaceQuestion* question) {
            // Shown over the progress window, No focused.
            const bool overProgress = qobject_cast<frmJoinProg*>(question->parentWidget()) &&
                                      question->parentWidget()->isVisible();
            seen.questions.append(question->Label2->text() + (overProgress ? "" : " (not over the progress window)") +
                                  (question->focusWidget() == question->Picture10 ? "" : " (No not focused)"));
            Answer(question, reply);
        });
        DialogWatch<frmJoinSummary> summaries([&](frmJoinSummary* summary) {
            seen.summaries.append(
                {summary->Text1->text(), summary->Text2->text(), summary->Text3->text()});
            Click(join ? summary->Picture9 : summary->Picture10);
        });
        WhenShown<frmJoinProg> progressWindows([&](frmJoinProg* shown) {
            ++seen.progressWindows;
            connect(shown->vbalProgressBar1, &QProgressBar::valueChanged, shown,
                    [&seen, shown](int value) {
                        seen.progress.append({shown->vbalProgressBar1->format(), value});
                    });
            if (stop) QTimer::singleShot(0, shown, [shown] { Click(shown->Picture2); });
        });
        DialogWatch<MessageDialog> messages([&](MessageDialog* dialog) {
            seen.messages.append(QString(dialog->metaObject()->className()) + ": " +
                                 dialog->Label2->text());
            seen.runFilesAtMessages += RunFilesLeft(folder->path());
            Click(dialog->Picture10);
        });
        Click(window->findChild<QWidget*>(control));
        return seen;
    }

    // Chooses the first split file, then the joined file, through the file dialog.
    void Browse(const QString& firstSplitFile, const QString& joinedFile) {
        user.answers.push_back(firstSplitFile);
        Click(window->Picture5);
        user.answers.push_back(joinedFile);
        Click(window->Picture8);
    }

    Reply reply = Reply::ClickNo; // to the questions of the next Start

private slots:
    void init() {
        reply = Reply::ClickNo;
        OpenWindow();
    }
    void cleanup() { CloseWindow(); }

    void opensInItsDesignState() {
        QVERIFY(window->openfile->text().isEmpty());
        QVERIFY(window->savefile->text().isEmpty());
        QVERIFY(!window->Check1->isChecked());
        QCOMPARE(window->Check1->text(), QString("Delete split files after join completed"));
        QCOMPARE(window->Check1->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(window->Combo2->currentText(), QString("1x"));
        QVERIFY(window->Combo2->isEditable());
        QStringList speeds;
        for (int i = 0; i < window->Combo2->count(); ++i) speeds << window->Combo2->itemText(i);
        QCOMPARE(speeds, (QStringList{"1x", "2x", "3x", "4x", "5x"}));
        QCOMPARE(window->opnsav->objectName(), QString("opnsav"));
        QVERIFY(window->opnsav->FileName.isEmpty());
        QCOMPARE(window->openfile->font().family(), QString("Tahoma"));
        QCOMPARE(window->savefile->font().pointSizeF(), 8.25);
        QCOMPARE(window->Check1->font().family(), QString("Verdana"));
        QCOMPARE(window->Label14->font().pointSizeF(), 12.0);
        QVERIFY(window->Label14->font().bold());
        for (ClickableLabel* clickable :
             {window->Picture5, window->Picture8, window->Picture11, window->Label14})
            QCOMPARE(clickable->cursor().shape(), Qt::PointingHandCursor);
        const QList<QPair<QLabel*, QString>> badges = {{window->Picture6, "Label5"},
                                                       {window->Picture7, "Label6"},
                                                       {window->Picture9, "Label9"},
                                                       {window->Picture10, "Label4"}};
        for (const auto& [badge, digit] : badges) QVERIFY2(badge->findChild<QLabel*>(digit), qPrintable(digit));
    }

    void controlsSitWhereDesigned_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("place"); // an empty size: a label sized to its text
        QTest::addColumn<QString>("text"); // of a label, or of the digit in a badge
        // control                 name            left top  width height        text
        QTest::newRow("Picture6")  << "Picture6"  << QRect(49,  152, 48,  48) << "1";
        QTest::newRow("Label11")   << "Label11"   << QRect(103, 154, 0,   0)  << "Select a file to join...";
        QTest::newRow("openfile")  << "openfile"  << QRect(104, 168, 434, 25) << "";
        QTest::newRow("Picture5")  << "Picture5"  << QRect(542, 168, 24,  24) << "";
        QTest::newRow("Picture7")  << "Picture7"  << QRect(49,  220, 48,  48) << "2";
        QTest::newRow("Label12")   << "Label12"   << QRect(103, 224, 0,   0)  << "Save to...";
        QTest::newRow("savefile")  << "savefile"  << QRect(104, 238, 434, 25) << "";
        QTest::newRow("Picture8")  << "Picture8"  << QRect(542, 239, 24,  24) << "";
        QTest::newRow("Picture9")  << "Picture9"  << QRect(49,  289, 48,  48) << "3";
        QTest::newRow("Check1")    << "Check1"    << QRect(105, 303, 242, 24) << "";
        QTest::newRow("Picture10") << "Picture10" << QRect(49,  358, 48,  48) << "4";
        QTest::newRow("Label13")   << "Label13"   << QRect(104, 364, 0,   0)  << "Speed...";
        QTest::newRow("Combo2")    << "Combo2"    << QRect(104, 379, 58,  21) << "";
        QTest::newRow("Picture11") << "Picture11" << QRect(299, 420, 48,  48) << "";
        QTest::newRow("Label14")   << "Label14"   << QRect(304, 471, 0,   0)  << "Start";
    }
    void controlsSitWhereDesigned() {
        QFETCH(QString, control);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        CheckPlace(window.get(), control, place, text);
    }

    void browseForTheFirstFile_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("firstFile");
        QTest::addColumn<QString>("saveTo");
        const std::optional<QString> cancel;
        QTest::newRow("chosen") << std::optional<QString>("%1/parts/movie.avi.0000")
                                << "%1/parts/movie.avi.0000" << "%1/parts/movie.avi";
        QTest::newRow("chosen, no extension before the index")
            << std::optional<QString>("%1/parts/data.0000") << "%1/parts/data.0000"
            << "%1/parts/data";
        QTest::newRow("chosen, a later index") << std::optional<QString>("%1/parts/movie.avi.0005")
                                               << "%1/parts/movie.avi.0005" << "%1/parts/movie.avi";
        QTest::newRow("chosen, another tool's series") << std::optional<QString>("%1/parts/film.mkv.003")
                                                       << "%1/parts/film.mkv.003" << "%1/parts/film.mkv";
        QTest::newRow("chosen, no index") << std::optional<QString>("/a.b") << "/a.b" << "typed before";
        QTest::newRow("first browse cancelled") << cancel << "%1/old/typed.0000" << "typed before";
    }
    void browseForTheFirstFile() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, firstFile);
        QFETCH(QString, saveTo);
        window->openfile->setText(In("old/typed.0000"));
        window->savefile->setText("typed before");
        user.answers.push_back(answer ? std::optional<QString>(Placed(*answer)) : answer);

        Click(window->Picture5);

        QCOMPARE(user.asked.size(), size_t(1));
        QCOMPARE(user.asked[0].action, int(CommonDialog::Open));
        QCOMPARE(user.asked[0].title, QString("Kestrova! - Select file to join..."));
        QCOMPARE(user.asked[0].nameFilter, QString("*.0000 Files (*.0000);;*.001 Files (*.001);;All Files (*)"));
        QCOMPARE(user.asked[0].fileName, QString());
        // In the folder of the path in the box, as the Save dialog opens in its own.
        QCOMPARE(user.asked[0].folder, In("old/"));
        QCOMPARE(window->openfile->text(), Placed(firstFile));
        QCOMPARE(window->savefile->text(), Placed(saveTo));
        QVERIFY(window->opnsav->FileName.isEmpty());
    }

    // A cancel after a first-file browse changes neither box.
    void cancelAfterAFirstFileBrowseKeepsBothBoxes() {
        user.answers = {In("parts/movie.avi.0000"), std::nullopt};
        Click(window->Picture5);
        Click(window->Picture5);

        QCOMPARE(user.asked.size(), size_t(2));
        QCOMPARE(user.asked[1].fileName, QString());
        QCOMPARE(window->openfile->text(), In("parts/movie.avi.0000"));
        QCOMPARE(window->savefile->text(), In("parts/movie.avi"));
    }

    // The Save-to browse leaves its name in the dialog; neither it nor the name a
    // cancelled Save proposed comes back in a later dialog, nor changes a box.
    void cancelsAfterASaveToBrowseKeepBothBoxes() {
        user.answers = {In("parts/movie.avi.0000"), In("out/film.avi"), std::nullopt, std::nullopt};
        Click(window->Picture5);
        Click(window->Picture8);
        Click(window->Picture8);
        Click(window->Picture5);

        QCOMPARE(user.asked.size(), size_t(4));
        QCOMPARE(user.asked[2].fileName, QString("movie.avi"));
        QCOMPARE(user.asked[3].fileName, QString());
        QCOMPARE(window->openfile->text(), In("parts/movie.avi.0000"));
        QCOMPARE(window->savefile->text(), In("out/film.avi"));
    }

    void browseForTheJoinedFile_data() {
        AddSaveToBrowseColumns();
        const std::optional<QString> cancel;
        const QString typed = "%1/typed.avi";
        QTest::newRow("chosen") << "%1/parts/movie.avi.0000"
                                << std::optional<QString>("%1/out/movie.avi") << "%1/parts/"
                                << "movie.avi" << "*.avi | *.avi" << "*.avi (*.avi)"
                                << "%1/out/movie.avi";
        QTest::newRow("cancelled: the typed path stays")
            << "%1/parts/movie.avi.0000" << cancel << "%1/parts/" << "movie.avi" << "*.avi | *.avi"
            << "*.avi (*.avi)" << typed;
        QTest::newRow("no extension before the index") << "%1/parts/data.0000" << cancel
                                                        << "%1/parts/" << "data" << "*. | *."
                                                        << "*. (*)" << typed;
        QTest::newRow("first-file box empty")
            << "" << std::optional<QString>("%1/out/joined.bin") << "" << "" << "*. | *."
            << "*. (*)" << "%1/out/joined.bin";
        QTest::newRow("first-file box shorter than an index") << "a.b" << cancel << "" << ""
                                                              << "*. | *." << "*. (*)" << typed;
        QTest::newRow("first file without a folder") << "movie.avi.0000" << cancel << "" << ""
                                                     << "*.avi | *.avi" << "*.avi (*.avi)" << typed;
    }
    void browseForTheJoinedFile() { CheckSaveToBrowse("Kestrova! - Save joined files as..."); }

    void startShowsAMessageOrTheSummary_data() {
        QTest::addColumn<QString>("firstFile");
        QTest::addColumn<QString>("saveTo");
        QTest::addColumn<QString>("message"); // empty: the summary opens
        QTest::addColumn<Summary>("summary");
        const Summary none;
        QTest::newRow("both boxes empty") << "" << "" << "Enter the name of the file to join."
                                          << none;
        QTest::newRow("first-file box empty") << "" << "%1/out/movie.avi"
                                              << "Enter the name of the file to join." << none;
        QTest::newRow("Save-to box empty")
            << "%1/parts/movie.avi.0000" << ""
            << "Enter the name of the file to save the joined file as." << none;
        QTest::newRow("both with a folder, no such series")
            << "%1/parts/movie.avi.0000" << "%1/out/movie.avi" << ""
            << Summary{"movie.avi.0000", "movie.avi", "%1/out/"};
        QTest::newRow("first file without a folder")
            << "movie.avi.0000" << "%1/out/movie.avi"
            << "File 'movie.avi.0000' not found or some unexpected error." << none;
        QTest::newRow("typed Save-to without a folder")
            << "%1/parts/movie.avi.0000" << "joined.bin"
            << "File '%1/parts/movie.avi.0000' not found or some unexpected error." << none;
        QTest::newRow("blanks are a text") << " " << " "
                                           << "File ' ' not found or some unexpected error."
                                           << none;
    }
    void startShowsAMessageOrTheSummary() {
        QFETCH(QString, firstFile);
        QFETCH(QString, saveTo);
        QFETCH(QString, message);
        QFETCH(Summary, summary);
        window->openfile->setText(Placed(firstFile));
        window->savefile->setText(Placed(saveTo));

        const Seen seen = Start(false);

        QCOMPARE(seen.messages,
                 message.isEmpty() ? QStringList() : QStringList{JoinMessage(Placed(message))});
        for (QString& text : summary) text = Placed(text);
        QCOMPARE(seen.summaries, summary.isEmpty() ? QList<Summary>() : QList<Summary>{summary});
        QCOMPARE(seen.progressWindows, 0);
        QCOMPARE(window->openfile->text(), Placed(firstFile));
        QCOMPARE(window->savefile->text(), Placed(saveTo));
        QVERIFY(QDir(folder->path()).isEmpty());
    }

    // A cancelled Save-to browse leaves no bare name behind: Start goes on with
    // the joined file typed before it.
    void cancelledSaveToBrowseThenStartUsesTheTypedPath() {
        window->openfile->setText(In("parts/movie.avi.0000"));
        window->savefile->setText(In("out/typed.avi"));
        Click(window->Picture8);
        QCOMPARE(window->savefile->text(), In("out/typed.avi"));

        const Seen seen = Start(false, false, "Label14");

        QVERIFY(seen.messages.isEmpty());
        QCOMPARE(seen.summaries, QList<Summary>{(Summary{"movie.avi.0000", "typed.avi", In("out/")})});
    }

    // A typed speed the copy cannot use is refused at Start, before the summary.
    void startRefusesASpeedItCannotUse() {
        window->openfile->setText(In("parts/movie.avi.0000"));
        window->savefile->setText(In("out/movie.avi"));
        window->Combo2->setCurrentText("fast");

        const Seen seen = Start(false);

        QVERIFY(seen.summaries.isEmpty());
        QCOMPARE(seen.messages, QStringList{JoinMessage(
                                    "Speed 'fast' is not one of 1x, 2x, 3x, 4x and 5x. Choose one of them.")});
        QCOMPARE(window->Combo2->currentText(), QString("fast"));
    }

    // A series that other tools number from .001 joins whole from any of its
    // files, with the joined file proposed as the path less its index.
    void joinsASeriesNumberedFromOneFromAnyOfItsFiles() {
        QDir(folder->path()).mkpath("parts");
        QByteArray source;
        for (int i = 1; i <= 7; ++i) {
            const QByteArray piece(500 + i, char('a' + i));
            WriteBytes(In(QString("parts/film.mkv.%1").arg(i, 3, 10, QChar('0'))), piece);
            source += piece;
        }
        user.answers.push_back(In("parts/film.mkv.004"));
        Click(window->Picture5);
        QCOMPARE(window->savefile->text(), In("parts/film.mkv"));
        Click(window->Check1);

        const Seen seen = Start(true);

        QCOMPARE(seen.progress, Counted(7, {14, 29, 43, 57, 71, 86, 100}));
        QCOMPARE(seen.messages, QStringList{JoinMessage("Join Complete!")});
        QCOMPARE(ReadBytes(In("parts/film.mkv")), source);
        QCOMPARE(Listed("parts"), QStringList{"film.mkv"});
    }

    void joinFromEndToEnd_data() {
        QTest::addColumn<int>("parts");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("start"); // the control clicked
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("longerFileThere"); // the joined file exists, longer
        QTest::addColumn<bool>("lockedParts");     // the split files cannot be deleted
        QTest::addColumn<Progress>("progress");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("partsLeft");
        QTest::newRow("split files kept") << 4 << false << "1x" << "Picture11" << false << false
                                          << false << Counted(4, {25, 50, 75, 100})
                                          << "Join Complete!" << 4;
        QTest::newRow("split files deleted") << 4 << true << "5x" << "Label14" << false << false
                                             << false << Counted(4, {25, 50, 75, 100})
                                             << "Join Complete!" << 0;
        QTest::newRow("over a longer file") << 3 << false << "2x" << "Picture11" << false << true
                                            << false << Counted(3, {33, 67, 100})
                                            << "Join Complete!" << 3;
        QTest::newRow("split files that cannot be deleted")
            << 4 << true << "1x" << "Picture11" << false << false << true
            << Counted(4, {25, 50, 75, 100})
            << "Join Complete! These split files could not be deleted: movie.avi.0000, "
               "movie.avi.0001, movie.avi.0002 and 1 more."
            << 4;
        QTest::newRow("stopped within the first second")
            << 4 << true << "1x" << "Picture11" << true << false << false << Progress()
            << "Join Stopped!" << 4;
    }
    void joinFromEndToEnd() {
        QFETCH(int, parts);
        QFETCH(bool, deleting);
        QFETCH(QString, speed);
        QFETCH(QString, start);
        QFETCH(bool, stop);
        QFETCH(bool, longerFileThere);
        QFETCH(bool, lockedParts);
        QFETCH(Progress, progress);
        QFETCH(QString, result);
        QFETCH(int, partsLeft);
        const QByteArray source = MakeSeries(parts);
        if (longerFileThere) WriteBytes(In("out/movie.avi"), QByteArray(3 * source.size(), 'z'));
        // The file of other bytes is replaced once the user has said so.
        reply = Reply::ClickYes;
        Browse(In("parts/movie.avi.0000"), In("out/movie.avi"));
        if (deleting) Click(window->Check1);
        QCOMPARE(window->Check1->isChecked(), deleting);
        window->Combo2->setCurrentText(speed);
        std::optional<Locked> lock;
        if (lockedParts) {
            lock.emplace(In("parts").toStdString());
            if (!lock->active()) QSKIP("no way to lock a folder here");
        }

        const Seen seen = Start(true, stop, start.toLatin1().constData());
        lock.reset();

        QCOMPARE(seen.summaries, QList<Summary>{Summary({"movie.avi.0000", "movie.avi", In("out/")})});
        QCOMPARE(seen.progressWindows, 1);
        QCOMPARE(seen.progress, progress);
        QCOMPARE(seen.questions,
                 longerFileThere ? QStringList{"File 'movie.avi' exists. Replace it?"} : QStringList());
        QCOMPARE(seen.messages, QStringList{JoinMessage(result)});
        // The run has let go of its lock and temporary files by the time it says it has ended.
        QCOMPARE(seen.runFilesAtMessages, QStringList());
        QCOMPARE(RunFilesLeft(folder->path()), QStringList());
        if (stop)
            QVERIFY(Listed("out").isEmpty());
        else
            QCOMPARE(ReadBytes(In("out/movie.avi")), source);
        QCOMPARE(Listed("parts").size(), partsLeft);
        QVERIFY(window->openfile->text().isEmpty());
        QVERIFY(window->savefile->text().isEmpty());
        QCOMPARE(window->Check1->isChecked(), deleting);
        QCOMPARE(window->Combo2->currentText(), speed);
        QVERIFY(window->isVisible());
    }

    // A series with recovery files joins though a split file is missing and another
    // damaged: the message names both, the damaged one stays as it was and the
    // rest of the series goes with the delete option.
    void joinRebuildsFromTheRecoveryFiles() {
        QDir(folder->path()).mkpath("parts");
        QDir(folder->path()).mkpath("out");
        const SeriesNaming naming(In("parts/movie.avi").toStdString(), Numbering::FourDigits, 0);
        const RecoverySeries series = MakeRecoverySeries(naming, {5000, 5000, 5000, 2000}, 2);
        QVERIFY(QFile::remove(In("parts/" + PartName(3))));
        QByteArray damaged = ReadBytes(In("parts/" + PartName(1)));
        damaged[100] = char(damaged[100] ^ 1);
        WriteBytes(In("parts/" + PartName(1)), damaged);
        Browse(In("parts/movie.avi.0000"), In("out/movie.avi"));
        Click(window->Check1);

        const Seen seen = Start(true);

        QCOMPARE(seen.messages,
                 QStringList{JoinMessage("Join Complete! Rebuilt from the recovery files: '" +
                                         In("parts/" + PartName(1)) + "' (damaged, kept as it is), '" +
                                         In("parts/" + PartName(3)) + "' (missing).")});
        QCOMPARE(ReadBytes(In("out/movie.avi")), QByteArray::fromStdString(series.whole));
        QCOMPARE(Listed("parts"), QStringList{PartName(1)});
        QCOMPARE(ReadBytes(In("parts/" + PartName(1))), damaged);
        QVERIFY(window->openfile->text().isEmpty());
    }

    // A joined file's name taken by a file of other bytes (the user's own report)
    // is replaced only after the user says Yes to the question; No, Escape or
    // closing the question leaves the file and every split file as they were, shows
    // no message and gives back the window as it was. A file that holds the joined
    // bytes already is not asked about.
    void askBeforeReplacingAFile_data() {
        QTest::addColumn<bool>("sameBytes"); // the file holds the joined bytes already
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("Yes clicked") << false << Reply::ClickYes << true;
        QTest::newRow("Yes by Tab and Enter") << false << Reply::TabThenEnter << true;
        QTest::newRow("No clicked") << false << Reply::ClickNo << false;
        QTest::newRow("Enter on No, focused as it opens") << false << Reply::Enter << false;
        QTest::newRow("Escape") << false << Reply::Escape << false;
        QTest::newRow("question closed") << false << Reply::CloseDialog << false;
        QTest::newRow("the joined bytes already there") << true << Reply::ClickNo << true;
    }
    void askBeforeReplacingAFile() {
        QFETCH(bool, sameBytes);
        QFETCH(Reply, answer);
        QFETCH(bool, replaced);
        const QByteArray source = MakeSeries(3);
        const QStringList parts = Listed("parts");
        QDir(folder->path()).mkpath("inbox");
        const QByteArray own = sameBytes ? source : SomeBytes(5000);
        WriteBytes(In("inbox/report.pdf"), own);
        window->openfile->setText(In("parts/movie.avi.0000"));
        window->savefile->setText(In("inbox/report.pdf"));
        Click(window->Check1);
        window->Combo2->setCurrentText("3x");
        reply = answer;

        const Seen seen = Start(true);

        QCOMPARE(seen.progressWindows, 1);
        QCOMPARE(seen.questions,
                 sameBytes ? QStringList() : QStringList{"File 'report.pdf' exists. Replace it?"});
        QCOMPARE(ReadBytes(In("inbox/report.pdf")), replaced ? source : own);
        QCOMPARE(QDir(In("inbox")).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"report.pdf"});
        QCOMPARE(seen.runFilesAtMessages, QStringList());
        QCOMPARE(RunFilesLeft(folder->path()), QStringList());
        QVERIFY(window->isVisible());
        QVERIFY(window->Check1->isChecked());
        QCOMPARE(window->Combo2->currentText(), QString("3x"));
        if (replaced) {
            QCOMPARE(seen.messages, QStringList{JoinMessage("Join Complete!")});
            QVERIFY(window->openfile->text().isEmpty());
            QVERIFY(window->savefile->text().isEmpty());
            return;
        }
        // Kept: nothing written or deleted, nothing said, the boxes as typed.
        QCOMPARE(seen.messages, QStringList());
        QCOMPARE(seen.progress, Progress());
        QCOMPARE(Listed("parts"), parts);
        QCOMPARE(QDir(In("parts")).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), parts);
        QCOMPARE(window->openfile->text(), In("parts/movie.avi.0000"));
        QCOMPARE(window->savefile->text(), In("inbox/report.pdf"));
    }

    // Refused joins write and delete nothing, and say why in the join message dialog.
    void refusedJoinSaysWhyAndTouchesNothing_data() {
        QTest::addColumn<int>("missing"); // the split file not written; -1: none
        QTest::addColumn<QString>("firstFile");
        QTest::addColumn<QString>("saveTo");
        QTest::addColumn<QString>("message");
        QTest::newRow("no split file 0000")
            << 0 << "%1/parts/movie.avi.0001" << "%1/out/movie.avi"
            << "Split file '%1/parts/movie.avi.0000' not found. Nothing was joined.";
        QTest::newRow("a gap in the series")
            << 2 << "%1/parts/movie.avi.0000" << "%1/out/movie.avi"
            << "Split file '%1/parts/movie.avi.0002' is missing, but later split files exist. "
               "Nothing was joined.";
        QTest::newRow("the joined file is a split file")
            << -1 << "%1/parts/movie.avi.0000" << "%1/parts/movie.avi.0001"
            << "The joined file '%1/parts/movie.avi.0001' is the split file "
               "'%1/parts/movie.avi.0001'. Choose another name to save the joined file as.";
        QTest::newRow("the joined file is a split file, spelt otherwise")
            << -1 << "%1/parts/movie.avi.0000" << "%1/out/../parts/movie.avi.0000"
            << "The joined file '%1/out/../parts/movie.avi.0000' is the split file "
               "'%1/parts/movie.avi.0000'. Choose another name to save the joined file as.";
    }
    void refusedJoinSaysWhyAndTouchesNothing() {
        QFETCH(int, missing);
        QFETCH(QString, firstFile);
        QFETCH(QString, saveTo);
        QFETCH(QString, message);
        MakeSeries(4, missing);
        const QStringList parts = Listed("parts");
        window->openfile->setText(Placed(firstFile));
        window->savefile->setText(Placed(saveTo));
        Click(window->Check1);

        const Seen seen = Start(true);

        QCOMPARE(seen.summaries.size(), 1);
        QCOMPARE(seen.progressWindows, 1);
        QCOMPARE(seen.progress, Progress());
        QCOMPARE(seen.messages, QStringList{JoinMessage(Placed(message))});
        QCOMPARE(seen.runFilesAtMessages, QStringList());
        QCOMPARE(Listed("parts"), parts);
        for (int i = 0; i < 4; ++i)
            if (i != missing)
                QCOMPARE(ReadBytes(In("parts/" + PartName(i))).size(), 1000 + 10 * i);
        QVERIFY(Listed("out").isEmpty());
        QCOMPARE(window->openfile->text(), Placed(firstFile));
        QCOMPARE(window->savefile->text(), Placed(saveTo));
    }
};

QTEST_MAIN(JoinWindowTest)

#include "join_window_test.moc"
