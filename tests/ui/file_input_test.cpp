// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How files reach the split, join and checksum windows besides their magnifiers:
// dropped from a file manager, pasted, or typed; and where the Save dialog opens.
#include "tests/ui/task_window_testing.h"
#include "ui/clickable_label.h"
#include "ui/file_drop.h"
#include "ui/frmChecksum.h"
#include "ui/frmJoin.h"
#include "ui/frmSplit.h"
#include "ui/message_dialog.h"

#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QtTest>

using namespace kestrova;
using namespace kestrova::testing;

class FileInputTest : public TaskWindowTest<frmSplit> {
    Q_OBJECT

private slots:
    // QtTest calls init before and cleanup after every data row, so the checks for an empty box or
    // a size of "0" do not depend on earlier rows.
    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    void droppedFileIsTakenAsIfChosen_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");    // the box that takes the file
        QTest::newRow("on the source box") << "openfile" << "openfile";
        // Label13 is no text box; a drop there goes to the source box.
        QTest::newRow("on the window") << "Label13" << "openfile";
        QTest::newRow("on the Save-to box") << "savefile" << "savefile";
    }
    void droppedFileIsTakenAsIfChosen() {
        QFETCH(QString, target);
        QFETCH(QString, path);
        // 1536 bytes are 1.5 times 1024, hence the "1.5KB" below. The blank in the name must
        // survive the way through the URL and back.
        WriteBytes(In("my movie.avi"), QByteArray(1536, 'x'));
        // Gives the Save-to box a text that either kind of drop has to overwrite.
        window->savefile->setText("before");
        int messages = 0;
        DialogWatch<MessageDialog> watch([&](MessageDialog* dialog) {
            ++messages;
            Click(dialog->Picture10);
        });

        QVERIFY(Drop(window->findChild<QWidget*>(target), {QUrl::fromLocalFile(In("my movie.avi"))}));

        QCOMPARE(messages, 0);
        auto* box = window->findChild<QLineEdit*>(path);
        QCOMPARE(box->text(), In("my movie.avi"));
        if (path == "openfile") {
            QCOMPARE(window->Label8->text(), QString("1.5KB"));
            // A dropped source also fills the Save-to box with its own full path.
            QCOMPARE(window->savefile->text(), In("my movie.avi"));
        } else {
            // A drop on the Save-to box is only a destination: no size is worked out and the
            // source stays empty.
            QCOMPARE(window->Label8->text(), QString("0"));
            QVERIFY(window->openfile->text().isEmpty());
        }
    }

    void aDropOfOtherThanOneLocalFileIsRefused_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile("/tmp/a"), QUrl::fromLocalFile("/tmp/b")};
        QTest::newRow("a web address") << QList<QUrl>{QUrl("https://www.example.com/movie.avi")};
    }
    void aDropOfOtherThanOneLocalFileIsRefused() {
        QFETCH(QList<QUrl>, urls);
        QStringList shown;
        DialogWatch<MessageDialog> watch([&](MessageDialog* dialog) {
            shown << dialog->Label2->text();
            Click(dialog->Picture10);
        });

        Drop(window->openfile, urls);

        // Comparing the whole list also checks that the message came exactly once.
        QCOMPARE(shown, QStringList{kDropOneLocalFileMessage});
        QVERIFY(window->openfile->text().isEmpty());
    }

    // A folder, or a link to one, is refused as it is dropped, with the message
    // for anything but one file; nothing changes in the window.
    void aDroppedFolderIsRefusedAtTheDrop_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("dropped");
        QTest::newRow("on the source box") << "openfile" << "films";
        QTest::newRow("on the window") << "Label13" << "films";
        QTest::newRow("on the Save-to box") << "savefile" << "films";
        QTest::newRow("a link to a folder") << "openfile" << "link to films";
    }
    void aDroppedFolderIsRefusedAtTheDrop() {
        QFETCH(QString, target);
        QFETCH(QString, dropped);
        QVERIFY(QDir(folder->path()).mkdir("films"));
        // Both the folder and the link are made for every row; the row's "dropped" name picks one.
        // The arguments are the target first, then the link.
        QVERIFY(QFile::link(In("films"), In("link to films")));
        WriteBytes(In("movie.avi"), QByteArray(1536, 'x'));
        window->openfile->setText(In("movie.avi"));
        window->savefile->setText(In("out.avi"));
        QStringList shown;
        DialogWatch<MessageDialog> watch([&](MessageDialog* dialog) {
            shown << dialog->Label2->text();
            Click(dialog->Picture10);
        });

        Drop(window->findChild<QWidget*>(target), {QUrl::fromLocalFile(In(dropped))});

        QCOMPARE(shown, QStringList{kDropOneLocalFileMessage});
        QCOMPARE(window->openfile->text(), In("movie.avi"));
        QCOMPARE(window->savefile->text(), In("out.avi"));
        // The source was filled in with setText, which does not update the size. A refused drop
        // that still refreshed the label would show "1.5KB" for movie.avi.
        QCOMPARE(window->Label8->text(), QString("0"));
    }

    void pastedLineBreaksAreDropped() {
        // A copied path can bring a line break along, which would otherwise become part of the
        // file name.
        QApplication::clipboard()->setText(In("movie.avi") + "\n");
        window->openfile->setFocus();
        window->openfile->paste();
        QCOMPARE(window->openfile->text(), In("movie.avi"));
    }

    void aTypedSourceShowsItsSizeWhenTheBoxIsLeft() {
        WriteBytes(In("typed.bin"), QByteArray(2048, 'x'));
        window->activateWindow();
        // Focus events reach a box only in an active window, and the size depends on the box
        // losing focus.
        QVERIFY(QTest::qWaitForWindowActive(window.get(), kPatience));
        window->openfile->setFocus();
        QTest::keyClicks(window->openfile, In("typed.bin"));
        // Typing alone must not look up the size; Tab, which leaves the box, does. 2048 bytes then
        // show as "2KB".
        QCOMPARE(window->Label8->text(), QString("0"));
        QTest::keyClick(window->openfile, Qt::Key_Tab);
        QCOMPARE(window->Label8->text(), QString("2KB"));
    }

    void saveDialogOpensInTheFolderOfTheSource() {
        // No such file is created: the folder and the proposed name are taken from the text of the
        // path alone.
        window->openfile->setText(In("movie.avi"));
        Click(window->Picture8);
        QCOMPARE(user.asked.size(), size_t(1));
        // The folder is passed with its closing slash, apart from the name.
        QCOMPARE(user.asked[0].folder, folder->path() + "/");
        QCOMPARE(user.asked[0].fileName, QString("movie.avi"));
    }
};

QTEST_MAIN(FileInputTest)
#include "file_input_test.moc"
