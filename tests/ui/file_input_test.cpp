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
#include <QLineEdit>
#include <QMimeData>
#include <QtTest>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Drops `urls` on `target` at its middle, as a file manager does.
bool Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

class FileInputTest : public TaskWindowTest<frmSplit> {
    Q_OBJECT

private slots:
    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    void droppedFileIsTakenAsIfChosen_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");    // the box that takes the file
        QTest::newRow("on the source box") << "openfile" << "openfile";
        QTest::newRow("on the window") << "Label13" << "openfile";
        QTest::newRow("on the Save-to box") << "savefile" << "savefile";
    }
    void droppedFileIsTakenAsIfChosen() {
        QFETCH(QString, target);
        QFETCH(QString, path);
        WriteBytes(In("my movie.avi"), QByteArray(1536, 'x'));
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
            QCOMPARE(window->savefile->text(), In("my movie.avi"));
        } else {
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

        QCOMPARE(shown, QStringList{kDropOneLocalFileMessage});
        QVERIFY(window->openfile->text().isEmpty());
    }

    void pastedLineBreaksAreDropped() {
        QApplication::clipboard()->setText(In("movie.avi") + "\n");
        window->openfile->setFocus();
        window->openfile->paste();
        QCOMPARE(window->openfile->text(), In("movie.avi"));
    }

    void aTypedSourceShowsItsSizeWhenTheBoxIsLeft() {
        WriteBytes(In("typed.bin"), QByteArray(2048, 'x'));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get(), kPatience));
        window->openfile->setFocus();
        QTest::keyClicks(window->openfile, In("typed.bin"));
        QCOMPARE(window->Label8->text(), QString("0"));
        QTest::keyClick(window->openfile, Qt::Key_Tab);
        QCOMPARE(window->Label8->text(), QString("2KB"));
    }

    void saveDialogOpensInTheFolderOfTheSource() {
        window->openfile->setText(In("movie.avi"));
        Click(window->Picture8);
        QCOMPARE(user.asked.size(), size_t(1));
        QCOMPARE(user.asked[0].folder, folder->path() + "/");
        QCOMPARE(user.asked[0].fileName, QString("movie.avi"));
    }
};

QTEST_MAIN(FileInputTest)
#include "file_input_test.moc"
