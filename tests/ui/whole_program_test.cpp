// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The whole program, used as a user would: from the main menu, split a file,
// join its split files back, and compare the joined file with the source.
#include "tests/ui/task_window_testing.h"
#include "tests/ui/window_testing.h"
#include "ui/clickable_label.h"
#include "ui/clickable_text_box.h"
#include "ui/common_dialog.h"
#include "ui/frmChecksum.h"
#include "ui/frmJoin.h"
#include "ui/frmJoinSummary.h"
#include "ui/frmNotice.h"
#include "ui/frmSplit.h"
#include "ui/frmSplitSummary.h"
#include "ui/frmStart.h"
#include "ui/message_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

} // namespace

// Drives the three task windows in turn from one menu, each working on what the one before left in
// the temporary folder: the split's files feed the join, and the joined file is then summed beside
// the source. File dialogs take their answers from one queue shared by all the windows, while
// watchers click away the modal dialogs as they appear. The order of the steps is therefore fixed.
class WholeProgramTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // Answers are used up in the order the dialogs are shown, across all windows, so one dialog
    // more or fewer shifts every later answer.
    FileDialogUser user;

    QString In(const QString& name) const { return folder.filePath(name); }

    // Clicks the menu item and hands the window it opened in place of the menu
    // to the user: the window, or nothing when the menu stayed.
    template <class W>
    W* Open(frmStart& menu, QWidget* item) {
        Click(item);
        W* window = Shown<W>();
        // A menu still visible counts as a failure too, since the task window has to take its
        // place.
        if (!window || menu.isVisible()) return nullptr;
        // Set before any click in the window, so that its dialogs are answered from the queue.
        window->opnsav->SetChooser(user.chooser());
        return window;
    }

    // Closes the task window as the user does, and waits until it has gone.
    void Close(frmStart& menu, MainWindow* window) {
        // Turns null when the window is destroyed, so the wait below covers its deletion and not
        // just its hiding.
        QPointer<MainWindow> closing(window);
        window->close();
        QVERIFY(menu.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!closing, kPatience);
    }

private slots:
    void splitJoinAndCompareFromTheMenu() {
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir("parts"));
        QByteArray source(250000, '\0');
        // Without the i / 977 term the bytes would repeat every 256; with it, byte 977 is 80
        // instead of 79, so misplaced data shows up in the comparison.
        for (int i = 0; i < source.size(); ++i) source[i] = char((i * 31 + i / 977) % 256);
        WriteBytes(In("movie.avi"), source);
        user.answers = {In("movie.avi"), In("parts/movie.avi"),       // split: source, Save-to
                        In("parts/movie.avi.0000"),                    // join: first split file
                        In("movie.avi"), In("parts/movie.avi")};       // checksum: both files
        QStringList messages;
        DialogWatch<MessageDialog> messageDialogs([&](MessageDialog* dialog) {
            // The watch also catches classes derived from MessageDialog, and the class name
            // records which one spoke.
            messages << QString(dialog->metaObject()->className()) + ": " + dialog->Label2->text();
            Click(dialog->Picture10);
        });
        DialogWatch<frmNotice> notices([](frmNotice* notice) { Click(notice->Picture10); });
        DialogWatch<frmSplitSummary> splitSummaries([](frmSplitSummary* summary) {
            Click(summary->Picture9);
        });
        DialogWatch<frmJoinSummary> joinSummaries([](frmJoinSummary* summary) {
            Click(summary->Picture9);
        });

        frmStart menu;
        menu.show();
        QTRY_COMPARE_WITH_TIMEOUT(notices.shown, 1, kPatience);
        // The notice is counted when its show event arrives, before the queued click closes it;
        // until then it would block input to the menu.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kPatience);

        auto* split = Open<frmSplit>(menu, menu.Picture5);
        QVERIFY(split);
        Click(split->Picture5);
        Click(split->Picture8);
        Click(split->splnum);
        QTest::keyClicks(split->splnum, "3");
        Click(split->Picture11);
        QCOMPARE(messages, QStringList{"kestrova::frmSplitMsg: Split Complete!"});
        Close(menu, split);
        QCOMPARE(QDir(In("parts")).entryList(QDir::Files, QDir::Name),
                 (QStringList{"movie.avi.0000", "movie.avi.0001", "movie.avi.0002", "movie.avi.sha256"}));

        auto* join = Open<frmJoin>(menu, menu.Picture6);
        QVERIFY(join);
        Click(join->Picture5);
        // No Save-to answer is queued for the join: the window itself proposes the first split
        // file's path without its index.
        QCOMPARE(join->savefile->text(), In("parts/movie.avi"));
        Click(join->Check1);
        Click(join->Label14);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.back(), QString("kestrova::frmJoinMsg: Join Complete!"));
        Close(menu, join);
        // With Check1 clicked, the split files and their checksum file are gone after the join.
        QCOMPARE(QDir(In("parts")).entryList(QDir::Files), QStringList{"movie.avi"});
        QCOMPARE(ReadBytes(In("parts/movie.avi")), source);

        auto* checksum = Open<frmChecksum>(menu, menu.Picture7);
        QVERIFY(checksum);
        Click(checksum->Picture5);
        Click(checksum->Picture8);
        QCOMPARE(checksum->Label17->text(), checksum->Label8->text());
        Click(checksum->Picture11);
        qint64 sum = 0;
        // Where char is signed, a byte of 200 would otherwise add -56.
        for (char byte : source) sum += static_cast<unsigned char>(byte);
        QTRY_COMPARE_WITH_TIMEOUT(checksum->splsize->text(), QString::number(sum), kPatience);
        QVERIFY(!checksum->Summing());
        // Still two: the checksum run raised no message dialog.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(checksum->splnum->text(), checksum->splsize->text());
        Close(menu, checksum);

        // Requests past the last answer are recorded as well, so a sixth dialog would fail here.
        QCOMPARE(user.asked.size(), size_t(5));
        QCOMPARE(splitSummaries.shown, 1);
        QCOMPARE(joinSummaries.shown, 1);
    }
};

QTEST_MAIN(WholeProgramTest)
#include "whole_program_test.moc"
