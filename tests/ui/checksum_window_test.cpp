// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The checksum window, used as a user would: its controls when it opens, the two
// browses with the sizes they show, and Start with the two results and the
// message, in the order the user sees them.
#include "tests/ui/task_window_testing.h"
#include "tests/ui/window_testing.h"
#include "ui/clickable_label.h"
#include "ui/common_dialog.h"
#include "ui/frmChecksum.h"
#include "ui/message_dialog.h"

#include <QClipboard>
#include <QLineEdit>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// A message as the user saw it: the dialog that showed it, its text, and the two
// result boxes behind it at that moment.
struct Seen {
    QString dialog;
    QString text;
    QString first;
    QString second;
    bool operator==(const Seen&) const = default;
};

// Runs `painted` each time the window draws itself.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* window, std::function<void()> painted) : painted_(std::move(painted)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted_();
        return false;
    }

private:
    std::function<void()> painted_;
};

// A fresh folder on the tmpfs at /dev/shm, where files of holes are read at
// memory speed yet take no memory; none when /dev/shm is not a tmpfs.
std::unique_ptr<QTemporaryDir> HolesFolder() {
    const QString memory = "/dev/shm";
    if (QStorageInfo(memory).fileSystemType() != "tmpfs") return nullptr;
    return std::make_unique<QTemporaryDir>(memory + "/kestrova-test-XXXXXX");
}

// Makes `name` in `folder`, `size` bytes of holes; its path, or none on failure.
QString HolesFile(const QTemporaryDir& folder, const QString& name, qint64 size) {
    QFile file(folder.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.resize(size) ? file.fileName() : QString();
}

constexpr const char* kNoHoles = "needs a tmpfs at /dev/shm, where files of holes are read at memory speed";

// Every byte this process has read so far, by any call and from any file.
qint64 BytesReadSoFar() {
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// Keeps every other opening of a file waiting until released: a write lease that
// its holder does not give up when the kernel asks (which it does for at most
// /proc/sys/fs/lease-break-time seconds). The sums then go on for as long as the
// test needs, however fast this machine reads. Needs the file's owner or root,
// and a file system with leases.
class HeldFile {
public:
    explicit HeldFile(const QString& path) {
        // The kernel asks with SIGIO, whose default would end the tests.
        previous_ = std::signal(SIGIO, SIG_IGN);
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
    }
    ~HeldFile() {
        Release();
        std::signal(SIGIO, previous_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return held_; }
    // Lets the waiting openings go on: closing gives the lease up.
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool held_ = false;
    void (*previous_)(int) = SIG_DFL;
};

constexpr const char* kNoLease =
    "needs a lease on a file in /dev/shm, to hold the sums at its opening";

} // namespace

namespace QTest {
template <>
char* toString(const Seen& seen) {
    return qstrdup(qPrintable(QString("%1 \"%2\" over %3 / %4")
                                  .arg(seen.dialog, seen.text, seen.first, seen.second)));
}
} // namespace QTest

class ChecksumWindowTest : public TaskWindowTest<frmChecksum> {
    Q_OBJECT

    // Clicks the Start control and closes each message with OK, keeping what it showed.
    QList<Seen> Start(const char* control = "Picture11") {
        QList<Seen> seen;
        DialogWatch<MessageDialog> messages([&](MessageDialog* dialog) {
            seen.append({dialog->metaObject()->className(), dialog->Label2->text(),
                         window->splsize->text(), window->splnum->text()});
            Click(dialog->Picture10);
        });
        QSignalSpy shown(window.get(), &frmChecksum::checksumShown);
        Click(window->findChild<QWidget*>(control));
        // The sums are computed off the window's thread; their results come later.
        if (!QTest::qWaitFor([&] { return shown.count() > 0; }, kPatience))
            seen.append({"never shown", "", "", ""});
        if (messages.leftOpen) seen.append({"left open", "", "", ""});
        return seen;
    }

private slots:
    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    void opensInItsDesignState() {
        for (QLineEdit* box : {window->openfile, window->savefile, window->splsize, window->splnum}) {
            QVERIFY(box->text().isEmpty());
            // The two results are read, not typed.
            QCOMPARE(box->isReadOnly(), box == window->splsize || box == window->splnum);
        }
        for (QLabel* size : {window->Label8, window->Label17}) {
            QCOMPARE(size->text(), QString("0"));
            QCOMPARE(size->toolTip(), QString("Source File size"));
        }
        QCOMPARE(window->opnsav->objectName(), QString("opnsav"));
        QVERIFY(window->opnsav->FileName.isEmpty());
        QCOMPARE(window->openfile->font().family(), QString("Tahoma"));
        QCOMPARE(window->savefile->font().pointSizeF(), 8.25);
        for (QLineEdit* result : {window->splsize, window->splnum}) {
            QCOMPARE(result->font().family(), QString("Verdana"));
            QVERIFY(result->font().bold());
        }
        QCOMPARE(window->Label14->font().pointSizeF(), 12.0);
        for (ClickableLabel* clickable :
             {window->Picture5, window->Picture8, window->Picture11, window->Label14})
            QCOMPARE(clickable->cursor().shape(), Qt::PointingHandCursor);
    }

    void controlsSitWhereDesigned_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("place"); // an empty size: a label sized to its text
        QTest::addColumn<QString>("text"); // of a label, or of the digit in a badge
        // control                 name            left top  width height        text
        QTest::newRow("Picture6")  << "Picture6"  << QRect(49,  152, 48,  48) << "1";
        QTest::newRow("Picture7")  << "Picture7"  << QRect(49,  220, 48,  48) << "2";
        QTest::newRow("Picture9")  << "Picture9"  << QRect(49,  289, 48,  48) << "3";
        QTest::newRow("Picture10") << "Picture10" << QRect(49,  358, 48,  48) << "4";
        QTest::newRow("Label11")   << "Label11"   << QRect(103, 154, 0,   0)  << "First File...";
        QTest::newRow("openfile")  << "openfile"  << QRect(104, 168, 434, 25) << "";
        QTest::newRow("Picture5")  << "Picture5"  << QRect(542, 168, 24,  24) << "";
        QTest::newRow("Label7")    << "Label7"    << QRect(104, 194, 0,   0)  << "Size :";
        QTest::newRow("Label8")    << "Label8"    << QRect(138, 194, 129, 17) << "0";
        QTest::newRow("Label12")   << "Label12"   << QRect(103, 224, 0,   0)  << "Second File...";
        QTest::newRow("savefile")  << "savefile"  << QRect(104, 238, 434, 25) << "";
        QTest::newRow("Picture8")  << "Picture8"  << QRect(542, 239, 24,  24) << "";
        QTest::newRow("Label18")   << "Label18"   << QRect(104, 263, 0,   0)  << "Size :";
        QTest::newRow("Label17")   << "Label17"   << QRect(138, 263, 129, 17) << "0";
        QTest::newRow("Label13")   << "Label13"   << QRect(103, 293, 0,   0)  << "First File Checksum...";
        QTest::newRow("splsize")   << "splsize"   << QRect(103, 308, 142, 25) << "";
        QTest::newRow("Label4")    << "Label4"    << QRect(103, 361, 0,   0)  << "Second File Checksum...";
        QTest::newRow("splnum")    << "splnum"    << QRect(103, 376, 142, 25) << "";
        QTest::newRow("Picture11") << "Picture11" << QRect(298, 420, 48,  48) << "";
        QTest::newRow("Label14")   << "Label14"   << QRect(303, 471, 0,   0)  << "Start";
    }
    void controlsSitWhereDesigned() {
        QFETCH(QString, control);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        CheckPlace(window.get(), control, place, text);
    }

    void badgesNameTheirDigits() {
        const QList<QPair<QLabel*, QString>> badges = {{window->Picture6, "Label5"},
                                                       {window->Picture7, "Label6"},
                                                       {window->Picture9, "Label9"},
                                                       {window->Picture10, "Label10"}};
        for (const auto& [badge, digit] : badges) {
            auto* label = badge->findChild<QLabel*>(digit);
            QVERIFY2(label, qPrintable(digit));
            QCOMPARE(label->font().pointSizeF(), 18.0);
            QCOMPARE(TextPlace(label), QPoint(15, 8));
        }
    }

    // Each browse fills its own row only; the other row keeps what it held.
    void browseFillsItsRow_data() {
        QTest::addColumn<QString>("browse");
        QTest::addColumn<qint64>("length"); // of the file "movie.avi"; -1: no file
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("tip");
        const std::optional<QString> chosen("%1/movie.avi");
        const std::optional<QString> cancel;
        const QString first = "Kestrova! - First File Checksum...";
        const QString second = "Kestrova! - Second File Checksum...";
        const QString typed = "%1/typed before";
        QTest::newRow("first file chosen") << "Picture5" << qint64(1536) << chosen << first
                                           << "%1/movie.avi" << "1.5KB"
                                           << "Source File size: 1.5KB (1536 bytes)";
        QTest::newRow("second file chosen") << "Picture8" << qint64(3 << 20) << chosen << second
                                            << "%1/movie.avi" << "3MB"
                                            << "Source File size: 3MB (3145728 bytes)";
        QTest::newRow("an empty file") << "Picture5" << qint64(0) << chosen << first
                                       << "%1/movie.avi" << "0Byte"
                                       << "Source File size: 0Byte (0 bytes)";
        QTest::newRow("a file that cannot be measured") << "Picture8" << qint64(-1) << chosen
                                                        << second << "%1/movie.avi" << ""
                                                        << "Source File size";
        QTest::newRow("first browse cancelled") << "Picture5" << qint64(1536) << cancel << first
                                                << typed << "0" << "Source File size";
        QTest::newRow("second browse cancelled") << "Picture8" << qint64(1536) << cancel << second
                                                 << typed << "0" << "Source File size";
    }
    void browseFillsItsRow() {
        QFETCH(QString, browse);
        QFETCH(qint64, length);
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, title);
        QFETCH(QString, path);
        QFETCH(QString, size);
        QFETCH(QString, tip);
        if (length >= 0) WriteBytes(In("movie.avi"), QByteArray(length, 'k'));
        const bool first = browse == "Picture5";
        QLineEdit* box = first ? window->openfile : window->savefile;
        QLabel* sizeLabel = first ? window->Label8 : window->Label17;
        QLineEdit* otherBox = first ? window->savefile : window->openfile;
        QLabel* otherSize = first ? window->Label17 : window->Label8;
        box->setText(In("typed before"));
        otherBox->setText("the other file");
        user.answers.push_back(answer ? std::optional<QString>(Placed(*answer)) : answer);

        Click(window->findChild<QWidget*>(browse));

        QCOMPARE(user.asked.size(), size_t(1));
        QCOMPARE(user.asked[0].action, int(CommonDialog::Open));
        QCOMPARE(user.asked[0].title, title);
        QCOMPARE(user.asked[0].nameFilter, QString("All Files (*)"));
        QCOMPARE(user.asked[0].fileName, QString());
        QCOMPARE(user.asked[0].folder, folder->path() + "/");
        QCOMPARE(window->opnsav->Filter, QString("All Files | *.*"));
        QCOMPARE(box->text(), Placed(path));
        QCOMPARE(sizeLabel->text(), size);
        QCOMPARE(sizeLabel->toolTip(), tip);
        QVERIFY(window->opnsav->FileName.isEmpty());
        QCOMPARE(otherBox->text(), QString("the other file"));
        QCOMPARE(otherSize->text(), QString("0"));
    }

    // The name chosen before is not proposed again, and a cancel keeps the choice.
    void cancelAfterAChoiceKeepsPathAndSize() {
        WriteBytes(In("movie.avi"), "1234");
        user.answers = {In("movie.avi"), std::nullopt, In("movie.avi"), std::nullopt};
        Click(window->Picture5);
        QCOMPARE(window->Label8->text(), QString("4Byte"));
        Click(window->Picture5);
        QCOMPARE(window->openfile->text(), In("movie.avi"));
        QCOMPARE(window->Label8->text(), QString("4Byte"));

        Click(window->Picture8);
        Click(window->Picture8);
        QCOMPARE(window->savefile->text(), In("movie.avi"));
        QCOMPARE(window->Label17->text(), QString("4Byte"));
        QCOMPARE(user.asked.size(), size_t(4));
        for (const FileDialogRequest& asked : user.asked) QCOMPARE(asked.fileName, QString());
    }

    void startShowsTheResultsThenTheMessage_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("start"); // the control clicked
        QTest::addColumn<QString>("firstResult");
        QTest::addColumn<QString>("secondResult");
        QTest::addColumn<QString>("message"); // empty: none
        const QString kept1 = "old first", kept2 = "old second";
        const QString notFound = "File not found or some unexpected error.";
        // The folder holds abc.bin (sum 294), xyz.bin (363) and ff.bin, four million
        // bytes of 255 (1,020,000,000).
        QTest::newRow("both boxes empty") << "" << "" << "Picture11" << kept1 << kept2
                                          << "Enter the name of the first file.";
        QTest::newRow("first box empty") << "" << "%1/xyz.bin" << "Label14" << kept1 << kept2
                                         << "Enter the name of the first file.";
        QTest::newRow("second box empty") << "%1/abc.bin" << "" << "Picture11" << kept1 << kept2
                                          << "Enter the name of the second file.";
        QTest::newRow("first file missing") << "%1/gone.bin" << "%1/xyz.bin" << "Picture11"
                                            << kept1 << kept2 << notFound;
        QTest::newRow("second file missing") << "%1/abc.bin" << "%1/gone.bin" << "Label14"
                                             << "294" << kept2 << notFound;
        QTest::newRow("a path of blanks") << " " << "%1/xyz.bin" << "Picture11" << kept1 << kept2
                                          << notFound;
        QTest::newRow("a folder, refused before either is summed")
            << "%1/abc.bin" << "%1" << "Picture11" << kept1 << kept2
            << "File '%1' is not a regular file (it is a device, a pipe or a folder).";
        QTest::newRow("both summed") << "%1/abc.bin" << "%1/xyz.bin" << "Picture11" << "294"
                                     << "363" << "";
        QTest::newRow("both summed through the caption") << "%1/xyz.bin" << "%1/abc.bin"
                                                         << "Label14" << "363" << "294" << "";
        QTest::newRow("the same file twice") << "%1/abc.bin" << "%1/abc.bin" << "Picture11"
                                             << "294" << "294" << "";
        QTest::newRow("a sum of ten digits") << "%1/ff.bin" << "%1/abc.bin" << "Picture11"
                                             << "0200000" << "294" << "";
    }
    void startShowsTheResultsThenTheMessage() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, start);
        QFETCH(QString, firstResult);
        QFETCH(QString, secondResult);
        QFETCH(QString, message);
        WriteBytes(In("abc.bin"), "abc");
        WriteBytes(In("xyz.bin"), "xyz");
        WriteBytes(In("ff.bin"), QByteArray(4000000, '\xff'));
        // Typed paths: the size labels stay as they were.
        window->openfile->setText(Placed(first));
        window->savefile->setText(Placed(second));
        window->splsize->setText("old first");
        window->splnum->setText("old second");

        const QList<Seen> seen = Start(start.toLatin1().constData());

        QList<Seen> expected;
        if (!message.isEmpty())
            expected.append({"kestrova::frmSplitMsg", message.contains("%1") ? Placed(message) : message,
                             firstResult, secondResult});
        QCOMPARE(seen, expected);
        QCOMPARE(window->splsize->text(), firstResult);
        QCOMPARE(window->splnum->text(), secondResult);
        QCOMPARE(window->openfile->text(), Placed(first));
        QCOMPARE(window->savefile->text(), Placed(second));
        QCOMPARE(window->Label8->text(), QString("0"));
        QCOMPARE(window->Label17->text(), QString("0"));
        QVERIFY(!QFile::exists(In("gone.bin")));
    }

    void aSecondStartReplacesBothResults() {
        WriteBytes(In("one.bin"), "abc");
        WriteBytes(In("two.bin"), "abc");
        user.answers = {In("one.bin"), In("two.bin")};
        Click(window->Picture5);
        Click(window->Picture8);
        QCOMPARE(Start(), QList<Seen>());
        QCOMPARE(window->splsize->text(), QString("294"));
        QCOMPARE(window->splnum->text(), QString("294"));

        WriteBytes(In("one.bin"), "xyz");
        WriteBytes(In("two.bin"), QByteArray(2048001, '\1'));
        QCOMPARE(Start("Label14"), QList<Seen>());
        QCOMPARE(window->splsize->text(), QString("363"));
        QCOMPARE(window->splnum->text(), QString("2048001"));
        // The sizes shown are those of the browse, not measured again.
        QCOMPARE(window->Label8->text(), QString("3Byte"));
        QCOMPARE(window->Label17->text(), QString("3Byte"));
    }
    // Start returns at once; the results come when the sums are done, and a
    // Start meanwhile is not taken.
    void aStartWhileSummingIsNotTaken() {
        const auto big = HolesFolder();
        if (!big) QSKIP(kNoHoles);
        QVERIFY(big->isValid());
        // 3 GiB to read, held at its opening until the clicks meanwhile are done.
        const QString holes = HolesFile(*big, "holes.bin", qint64(3) << 30);
        QVERIFY(!holes.isEmpty());
        HeldFile held(holes);
        if (!held.held()) QSKIP(kNoLease);
        WriteBytes(In("xyz.bin"), "xyz");
        window->openfile->setText(holes);
        window->savefile->setText(In("xyz.bin"));
        QSignalSpy shown(window.get(), &frmChecksum::checksumShown);
        int messages = 0;
        DialogWatch<MessageDialog> watch([&](MessageDialog* dialog) {
            ++messages;
            Click(dialog->Picture10);
        });

        Click(window->Picture11);
        QVERIFY(window->Summing());
        QVERIFY(window->splsize->text().isEmpty());
        // Another file now would show its sum if a Start were taken.
        window->openfile->setText(In("xyz.bin"));
        for (QWidget* start : {static_cast<QWidget*>(window->Label14),
                               static_cast<QWidget*>(window->Picture11)}) {
            QVERIFY(window->Summing());
            Click(start);
        }
        held.Release();

        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 60000);
        QVERIFY(!window->Summing());
        QCOMPARE(window->splsize->text(), QString("0"));
        QCOMPARE(window->splnum->text(), QString("363"));
        // The sums stand beside the paths they were computed from.
        QCOMPARE(window->openfile->text(), holes);
        QCOMPARE(window->savefile->text(), In("xyz.bin"));
        QCoreApplication::processEvents();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(messages, 0);
    }

    // While it reads, the window says so: a busy pointer over it, and Start drawn
    // unavailable. Both end when the sums are shown, and Start, pressed from the
    // keyboard, has the focus back.
    void showsThatItIsReadingUntilTheSumsAreShown() {
        const auto holes = HolesFolder();
        if (!holes) QSKIP(kNoHoles);
        QVERIFY(holes->isValid());
        const QString file = HolesFile(*holes, "holes.bin", 1000);
        QVERIFY(!file.isEmpty());
        HeldFile held(file);
        if (!held.held()) QSKIP(kNoLease);
        window->openfile->setText(file);
        window->savefile->setText(file);
        window->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == window.get(), kPatience);
        window->Picture11->setFocus(Qt::TabFocusReason);
        const QImage arrow = window->Picture11->grab().toImage();
        const QImage caption = window->Label14->grab().toImage();
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
        QSignalSpy shown(window.get(), &frmChecksum::checksumShown);

        QTest::keyClick(window->Picture11, Qt::Key_Return);

        QVERIFY(window->Summing());
        QCOMPARE(window->cursor().shape(), Qt::BusyCursor);
        QVERIFY(!window->Picture11->isEnabled());
        QVERIFY(!window->Label14->isEnabled());
        QVERIFY(window->Picture11->grab().toImage() != arrow);
        QVERIFY(window->Label14->grab().toImage() != caption);
        held.Release();
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, kPatience);
        QCOMPARE(window->splsize->text(), QString("0"));
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(window->Picture11->isEnabled());
        QVERIFY(window->Label14->isEnabled());
        QCOMPARE(QApplication::focusWidget(), window->Picture11);
    }

    // While the sums are computed, the paths they are computed from take no input:
    // typing, pasting, a magnifying glass by pointer or key, a drop. The boxes keep
    // their look; once the sums are shown, the paths take input again.
    void pathsTakeNoInputWhileSumming() {
        const auto big = HolesFolder();
        if (!big) QSKIP(kNoHoles);
        QVERIFY(big->isValid());
        const QString holes = HolesFile(*big, "holes.bin", qint64(3) << 30);
        QVERIFY(!holes.isEmpty());
        HeldFile held(holes);
        if (!held.held()) QSKIP(kNoLease);
        WriteBytes(In("xyz.bin"), "xyz");
        WriteBytes(In("other.bin"), "other");
        window->openfile->setText(holes);
        window->savefile->setText(In("xyz.bin"));
        user.answers = {In("other.bin"), In("other.bin"), In("other.bin"), In("other.bin"),
                        In("other.bin")};
        QSignalSpy shown(window.get(), &frmChecksum::checksumShown);
        int messages = 0;
        DialogWatch<MessageDialog> watch([&](MessageDialog* dialog) {
            ++messages;
            Click(dialog->Picture10);
        });

        Click(window->Picture11);
        QVERIFY(window->Summing());
        QApplication::clipboard()->setText(In("other.bin"));
        for (QLineEdit* box : {window->openfile, window->savefile}) {
            QVERIFY(box->isEnabled());
            box->setFocus();
            QTest::keyClick(box, Qt::Key_End);
            QTest::keyClicks(box, "x");
            QTest::keySequence(box, QKeySequence::Paste);
        }
        for (ClickableLabel* glass : {window->Picture5, window->Picture8}) {
            Click(glass);
            glass->setFocus();
            QTest::keyClick(glass, Qt::Key_Space);
        }
        for (QWidget* target : {static_cast<QWidget*>(window->openfile),
                                static_cast<QWidget*>(window->savefile),
                                static_cast<QWidget*>(window->Label13)})
            QVERIFY(!Drop(target, {QUrl::fromLocalFile(In("other.bin"))}));
        QVERIFY(window->Summing());

        QCOMPARE(user.asked.size(), size_t(0));
        QCOMPARE(window->openfile->text(), holes);
        QCOMPARE(window->savefile->text(), In("xyz.bin"));
        held.Release();
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 60000);
        QCOMPARE(window->splsize->text(), QString("0"));
        QCOMPARE(window->splnum->text(), QString("363"));
        QCOMPARE(messages, 0);

        QVERIFY(!window->openfile->isReadOnly() && !window->savefile->isReadOnly());
        Click(window->Picture8);
        QCOMPARE(user.asked.size(), size_t(1));
        QCOMPARE(window->savefile->text(), In("other.bin"));
        QVERIFY(Drop(window->openfile, {QUrl::fromLocalFile(In("other.bin"))}));
        QCOMPARE(window->openfile->text(), In("other.bin"));
    }

    // Closing the window while it sums gives the reading up: the window's end does
    // not wait for a large file to be read to its end.
    void closingTheWindowGivesUpItsSums() {
        const auto big = HolesFolder();
        if (!big) QSKIP(kNoHoles);
        QVERIFY(big->isValid());
        // A minute's reading.
        const qint64 size = qint64(1) << 40;
        const QString holes = HolesFile(*big, "holes.bin", size);
        QVERIFY(!holes.isEmpty());
        window->openfile->setText(holes);
        window->savefile->setText(holes);
        const qint64 readBefore = BytesReadSoFar();
        QVERIFY(readBefore >= 0);

        Click(window->Picture11);
        QVERIFY(window->Summing());
        window.reset();
        QVERIFY(BytesReadSoFar() - readBefore < size);
    }

    // Large files: the window draws itself while they are read.
    void theWindowRepaintsWhileItSums() {
        const auto big = HolesFolder();
        if (!big) QSKIP(kNoHoles);
        QVERIFY(big->isValid());
        // 3 GiB each to read, the first held at its opening until the window has
        // drawn itself.
        const QString one = HolesFile(*big, "one.bin", qint64(3) << 30);
        const QString two = HolesFile(*big, "two.bin", qint64(3) << 30);
        QVERIFY(!one.isEmpty() && !two.isEmpty());
        HeldFile held(one);
        if (!held.held()) QSKIP(kNoLease);
        window->openfile->setText(one);
        window->savefile->setText(two);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), kPatience));
        QSignalSpy shown(window.get(), &frmChecksum::checksumShown);
        int paintsWhileSumming = 0;
        PaintWatch paints(window.get(), [&] { paintsWhileSumming += window->Summing() ? 1 : 0; });

        Click(window->Picture11);
        window->update();

        QTRY_VERIFY_WITH_TIMEOUT(paintsWhileSumming > 0, kPatience);
        held.Release();
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 60000);
        QCOMPARE(window->splsize->text(), QString("0"));
        QCOMPARE(window->splnum->text(), QString("0"));
    }
};

QTEST_MAIN(ChecksumWindowTest)
#include "checksum_window_test.moc"
