// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The file dialog component: what each showing asks, what comes back in FileName
// after a choice or a cancel, and the toolkit's own dialog behind it.
#include "tests/ui/window_testing.h"
#include "ui/common_dialog.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace kestrova;
using kestrova::testing::DialogWatch;
using kestrova::testing::kPatience;
using User = kestrova::testing::FileDialogUser;

namespace {

// Creates a small file for the dialog tests to find. QVERIFY in a helper returns only from the
// helper, so a failed open marks the test as failed but the caller still runs on. Closing is left
// to the QFile destructor, which also writes out the buffered bytes.
void MakeFile(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("data");
}

// The names the dialog's file view lists.
QStringList ListedNames(QFileDialog* dialog) {
    QStringList names;
    // The view is found by the object name that Qt's own widget dialog gives it.
    auto* view = dialog->findChild<QAbstractItemView*>("listView");
    // An empty list is an ordinary answer here: the caller polls this function, and no names yet
    // simply means another try.
    if (!view || !view->model()) return names;
    // The model is a tree of folders, so rows are counted under the view's root, which is the
    // folder on display, and not under the model's top.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names.append(view->model()->index(row, 0, root).data().toString());
    return names;
}

// Clicks the name in the dialog's file view.
void ClickListed(QFileDialog* dialog, const QString& name) {
    auto* view = dialog->findChild<QAbstractItemView*>("listView");
    QVERIFY(view && view->model());
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        if (index.data().toString() != name) continue;
        // visualRect is in viewport coordinates, so the click has to go to the viewport and not to
        // the view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        return;
    }
    // Reached only when no row matched. QFAIL also returns just from this helper, so the caller
    // goes on to accept the dialog with whatever was selected before.
    QFAIL(qPrintable(name + " is not listed"));
}

} // namespace

// Lets QtTest carry an optional string in a data column. It has to stand at global scope, outside
// the unnamed namespace, and before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(std::optional<QString>)

class FileDialogTest : public QObject {
    Q_OBJECT

private slots:
    void filtersTakeTheToolkitsForm_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("toolkitFilter");
        // "*.*" has to become "*", because the toolkit matches the dot literally and would
        // otherwise hide names without one, such as README.
        QTest::newRow("all files") << "All Files | *.*" << "All Files (*)";
        QTest::newRow("one extension") << "*.avi | *.avi" << "*.avi (*.avi)";
        // A pattern with nothing after its dot turns into "*" as well, while the description keeps
        // its "*." as written.
        QTest::newRow("no extension") << "*. | *." << "*. (*)";
        QTest::newRow("first split file") << "*.0000 Files | *.0000" << "*.0000 Files (*.0000)";
        QTest::newRow("no blanks at the bar") << "Text|*.txt" << "Text (*.txt)";
        // Semicolons between patterns become blanks inside the parentheses; the description
        // "Films" loses the blank before the bar.
        QTest::newRow("several patterns") << "Films | *.avi;*.mkv" << "Films (*.avi *.mkv)";
        // With no bar, the one text serves as both description and pattern.
        QTest::newRow("pattern alone") << "*.gz" << "*.gz (*.gz)";
        // Bars separate alternating descriptions and patterns, so six fields give three toolkit
        // filters, joined by ";;".
        QTest::newRow("several file types") << "*.0000 Files | *.0000 | *.001 Files | *.001 | All Files | *.*"
                                            << "*.0000 Files (*.0000);;*.001 Files (*.001);;All Files (*)";
    }
    void filtersTakeTheToolkitsForm() {
        QFETCH(QString, filter);
        QFETCH(QString, toolkitFilter);
        QCOMPARE(ToolkitNameFilter(filter), toolkitFilter);
    }

    void eachShowingAsksWhatTheCallerSet_data() {
        QTest::addColumn<int>("action");
        QTest::newRow("Open") << 1;
        QTest::newRow("Save") << 2;
    }
    void eachShowingAsksWhatTheCallerSet() {
        QFETCH(int, action);
        QWidget window;
        // Declared after its parent, so it is destroyed first and leaves the window's list of
        // children. In the other order the window would delete an object that lives on the stack.
        CommonDialog opnsav(&window, "opnsav");
        User user;
        // The chooser answers in place of the toolkit's dialog and records each request in
        // user.asked. It must be set before setAction, which does the showing.
        opnsav.SetChooser(user.chooser());
        opnsav.DialogTitle = "Kestrova! - Save splitted files as...";
        opnsav.Filter = "*.avi | *.avi";
        opnsav.FileName = "movie.avi";

        // Assigning the properties shows nothing; this call asks, and has its answer when it
        // returns, so the record can be checked straight away.
        opnsav.setAction(action);

        QCOMPARE(user.asked.size(), size_t(1));
        QCOMPARE(user.asked[0].action, action);
        QCOMPARE(user.asked[0].title, QString("Kestrova! - Save splitted files as..."));
        QCOMPARE(user.asked[0].nameFilter, QString("*.avi (*.avi)"));
        QCOMPARE(user.asked[0].fileName, QString("movie.avi"));
        QCOMPARE(opnsav.objectName(), QString("opnsav"));
        QCOMPARE(opnsav.parent(), &window);
    }

    void fileNameAfterChoosingOrCancelling_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("after");
        // An optional without a value stands for a cancel, which keeps it distinct from choosing
        // an empty name.
        const std::optional<QString> cancel;
        QTest::newRow("chosen, nothing proposed") << "" << std::optional<QString>("/data/movie.avi")
                                                  << "/data/movie.avi";
        QTest::newRow("chosen over a proposed name")
            << "movie.avi" << std::optional<QString>("/out/film.avi") << "/out/film.avi";
        QTest::newRow("cancelled, nothing proposed") << "" << cancel << "";
        QTest::newRow("cancelled, a name proposed") << "movie.avi" << cancel << "movie.avi";
        // A cancel must leave a full path from an earlier choice alone, neither clearing it nor
        // cutting it down to its name.
        QTest::newRow("cancelled, a path left from before")
            << "/out/film.avi" << cancel << "/out/film.avi";
    }
    void fileNameAfterChoosingOrCancelling() {
        QFETCH(QString, before);
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, after);
        // Open and Save must treat FileName alike, so each gets its own window, component and
        // single queued answer.
        for (int action : {CommonDialog::Open, CommonDialog::Save}) {
            QWidget window;
            CommonDialog opnsav(&window, "opnsav");
            User user{{answer}, {}};
            opnsav.SetChooser(user.chooser());
            opnsav.FileName = before;
            opnsav.setAction(action);
            QCOMPARE(opnsav.FileName, after);
        }
    }

    void fileNameStaysBetweenShowings() {
        QWidget window;
        CommonDialog opnsav(&window, "opnsav");
        // One answer for each of the three showings below, in order: a choice, a cancel, a choice.
        User user{{QString("/out/film.avi"), std::nullopt, QString("/in/movie.avi")}, {}};
        opnsav.SetChooser(user.chooser());

        opnsav.setAction(CommonDialog::Save);
        opnsav.setAction(CommonDialog::Open);
        opnsav.setAction(CommonDialog::Open);

        QCOMPARE(user.asked.size(), size_t(3));
        QCOMPARE(user.asked[1].fileName, QString("/out/film.avi"));
        // The second showing was cancelled, so the third still proposes the path chosen in the
        // first. Only the third answer then replaces it with /in/movie.avi.
        QCOMPARE(user.asked[2].fileName, QString("/out/film.avi"));
        QCOMPARE(opnsav.FileName, QString("/in/movie.avi"));
    }

    // The toolkit's dialog itself, as the program shows it when no test stands in.
    void allFilesListsNamesWithoutADotAndGivesTheFullPath() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        MakeFile(folder.filePath("README"));
        MakeFile(folder.filePath("movie.avi"));
        QWidget window;
        CommonDialog opnsav(&window, "opnsav");
        opnsav.DialogTitle = "Kestrova! - Select file to split...";
        opnsav.Filter = "All Files | *.*";
        // The proposal is the other file, so ending with README proves that the click decided the
        // result.
        opnsav.FileName = folder.filePath("movie.avi");
        QStringList listed;
        // The watch must exist before setAction, which does not return until the dialog closes;
        // the lambda runs while it is open. A failed check inside leaves only the lambda, before
        // the accept at its end.
        DialogWatch<QFileDialog> dialogs([&](QFileDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Kestrova! - Select file to split..."));
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(dialog->nameFilters(), QStringList{"All Files (*)"});
            // The dialog lists the folder on a thread of its own, a few names at a
            // time: wait until both files are there, or the time is up.
            QTRY_VERIFY2_WITH_TIMEOUT(ListedNames(dialog).contains("movie.avi") &&
                                          ListedNames(dialog).contains("README"),
                                      qPrintable(ListedNames(dialog).join(", ")), kPatience);
            listed = ListedNames(dialog);
            // Clicked in the list, as the user does. (selectFile would not do: once the
            // dialog is active, it leaves the name box and the file the dialog
            // selected from the start as they are.)
            ClickListed(dialog, "README");
            // QFileDialog makes accept protected, while QDialog has it public. The call is
            // virtual, so the file dialog's own accept still runs.
            static_cast<QDialog*>(dialog)->accept();
        });

        opnsav.setAction(CommonDialog::Open);

        // Without this count, a dialog that never appeared would skip all the checks in the lambda
        // unnoticed.
        QCOMPARE(dialogs.shown, 1);
        QVERIFY(!dialogs.leftOpen);
        QVERIFY2(listed.contains("README"), qPrintable(listed.join(", ")));
        QCOMPARE(opnsav.FileName, folder.filePath("README"));
    }

    void toolkitDialogCancelledLeavesFileName_data() {
        QTest::addColumn<int>("action");
        QTest::newRow("Open") << 1;
        QTest::newRow("Save") << 2;
    }
    void toolkitDialogCancelledLeavesFileName() {
        QFETCH(int, action);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        MakeFile(folder.filePath("movie.avi"));
        QWidget window;
        CommonDialog opnsav(&window, "opnsav");
        opnsav.Filter = "*.avi | *.avi";
        opnsav.FileName = folder.filePath("movie.avi");
        // Starts as AcceptOpen, so the Save row passes only if the lambda really read the mode
        // from a dialog.
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        DialogWatch<QFileDialog> dialogs([&](QFileDialog* dialog) {
            mode = dialog->acceptMode();
            dialog->reject();
        });

        opnsav.setAction(action);

        QCOMPARE(dialogs.shown, 1);
        QVERIFY(!dialogs.leftOpen);
        QCOMPARE(mode, action == CommonDialog::Save ? QFileDialog::AcceptSave
                                                     : QFileDialog::AcceptOpen);
        QCOMPARE(opnsav.FileName, folder.filePath("movie.avi"));
    }

    void toolkitSaveDialogProposesTheNameAndTakesAnExistingFile() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        MakeFile(folder.filePath("movie.avi"));
        QWidget window;
        CommonDialog opnsav(&window, "opnsav");
        opnsav.DialogTitle = "Kestrova! - Save splitted files as...";
        opnsav.Filter = "*.avi | *.avi";
        opnsav.FileName = "movie.avi";
        QString proposed;
        DialogWatch<QFileDialog> dialogs([&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            // Read before the folder is changed below, so it is the name as the dialog first
            // proposed it.
            proposed = name->text();
            // The proposed name has no folder, so the dialog resolves it against the one it shows.
            // Moving it here makes the accepted file the movie.avi created above.
            dialog->setDirectory(folder.path());
            // An existing file is taken without a question about replacing it.
            static_cast<QDialog*>(dialog)->accept();
        });

        opnsav.setAction(CommonDialog::Save);

        QCOMPARE(dialogs.shown, 1);
        QVERIFY(!dialogs.leftOpen);
        QCOMPARE(proposed, QString("movie.avi"));
        QCOMPARE(opnsav.FileName, folder.filePath("movie.avi"));
    }
};

QTEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"
