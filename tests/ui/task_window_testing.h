// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the tests of the task windows share: a fresh window per test whose file
// dialog answers as a stand-in user does, a temporary folder for its files, and
// the checks of a control's place in the window.
#pragma once

#include "tests/ui/window_testing.h"
#include "ui/common_dialog.h"

#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace kestrova::testing {

inline void Click(QWidget* control) {
    QVERIFY2(control, "no such control");
    QTest::mouseClick(control, Qt::LeftButton);
}

// `n` bytes that look random, the same for the same `n`.
inline QByteArray SomeBytes(qint64 n) {
    QByteArray bytes(n, '\0');
    quint32 x = 2024u + static_cast<quint32>(n);
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// Drops `urls` on `target` at its middle, as a file manager does: false when the
// target refused them as they came in or as they were dropped.
inline bool Drop(QWidget* target, const QList<QUrl>& urls) {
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

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a run keeps beside its files only while it works, found in `folder` and
// the folders in it, by their paths there: its locks, its temporary files and
// an unfinished joined file (NAME.partial).
inline QStringList RunFilesLeft(const QString& folder) {
    QStringList left;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name.startsWith(".kestrova-") || name.endsWith(".partial")) left << QDir(folder).relativeFilePath(path);
    }
    left.sort();
    return left;
}

// Checks that the window's control sits at `place` (for a label sized to its text,
// an empty size: where its text begins) and shows `text`: a label's own text, or
// the white digit of a step badge.
inline void CheckPlace(QWidget* window, const QString& control, const QRect& place,
                       const QString& text) {
    auto* widget = window->findChild<QWidget*>(control);
    QVERIFY2(widget, qPrintable(control));
    QCOMPARE(widget->parentWidget(), window);
    QCOMPARE(place.isEmpty() ? QRect(TextPlace(widget), QSize(0, 0)) : widget->geometry(), place);
    auto* label = qobject_cast<QLabel*>(widget);
    if (!label) return;
    auto* shown = label->pixmap().isNull() ? label : label->findChild<QLabel*>();
    QCOMPARE(shown ? shown->text() : QString(), text);
    if (shown) QCOMPARE(shown->palette().color(QPalette::WindowText), QColor(Qt::white));
}

// The base of a task window's test class: call OpenWindow() from init() and
// CloseWindow() from cleanup().
template <class Window>
class TaskWindowTest : public QObject {
protected:
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<Window> window;
    FileDialogUser user;

    void OpenWindow() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        user = {};
        window = std::make_unique<Window>();
        window->opnsav->SetChooser(user.chooser());
        window->show();
    }

    void CloseWindow() {
        window.reset();
        folder.reset();
    }

    QString In(const QString& name) const { return folder->filePath(name); }
    // `text` with "%1" standing for the test's folder.
    QString Placed(QString text) const { return text.replace("%1", folder->path()); }

    // The Save-to browse (Picture8) as a data-driven test. Its columns: "openfile",
    // the first path box; "answer", the user's choice or a cancel (nothing); and
    // what the one Save dialog must propose ("openedIn", its folder, "proposed"
    // name, "filter" as the window sets it, "toolkitFilter" as the dialog shows
    // it) and leave in the Save-to box ("saveTo"), which held "%1/typed.avi".
    static void AddSaveToBrowseColumns() {
        QTest::addColumn<QString>("openfile");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("openedIn");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("toolkitFilter");
        QTest::addColumn<QString>("saveTo");
    }
    void CheckSaveToBrowse(const QString& title) {
        QFETCH(QString, openfile);
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, openedIn);
        QFETCH(QString, proposed);
        QFETCH(QString, filter);
        QFETCH(QString, toolkitFilter);
        QFETCH(QString, saveTo);
        window->openfile->setText(Placed(openfile));
        window->savefile->setText(Placed("%1/typed.avi"));
        window->opnsav->FileName = "left from before";
        user.answers.push_back(answer ? std::optional<QString>(Placed(*answer)) : answer);

        Click(window->Picture8);

        QCOMPARE(user.asked.size(), size_t(1));
        QCOMPARE(user.asked[0].action, int(CommonDialog::Save));
        QCOMPARE(user.asked[0].title, title);
        QCOMPARE(user.asked[0].folder, Placed(openedIn));
        QCOMPARE(user.asked[0].fileName, proposed);
        QCOMPARE(user.asked[0].nameFilter, toolkitFilter);
        QCOMPARE(window->opnsav->Filter, filter);
        QCOMPARE(window->savefile->text(), Placed(saveTo));
        QCOMPARE(window->openfile->text(), Placed(openfile));
        // The choice, or after a cancel the proposed name, as the dialog left it.
        QCOMPARE(window->opnsav->FileName, answer ? Placed(*answer) : proposed);
        QVERIFY(window->isVisible());
    }
};

} // namespace kestrova::testing
