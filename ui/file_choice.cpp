// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/file_choice.h"

#include "core/platform/file_io.h"
#include "core/platform/text_helpers.h"
#include "ui/common_dialog.h"

#include <QLabel>
#include <QLineEdit>

#include <stdexcept>

namespace kestrova {

namespace {

const QString kSizeTip = "Source File size";

// The folder part of `path`, for a dialog to open in; empty for a path without one.
QString FolderToOpenIn(const QString& path) {
    try {
        return QString::fromStdString(DirectoryPart(path.toStdString()));
    } catch (const std::exception&) {
        // A bare name or an empty box: the dialog opens where it last was.
        return {};
    }
}

} // namespace

bool ChooseFileToOpen(CommonDialog& opnsav, QLineEdit* path) {
    opnsav.InitDir = FolderToOpenIn(path->text());
    opnsav.FileName.clear();
    const bool chosen = opnsav.setAction(CommonDialog::Open);
    if (chosen) path->setText(opnsav.FileName);
    opnsav.FileName.clear();
    return chosen;
}

bool ChooseFileShowingSize(CommonDialog& opnsav, const QString& title, QLineEdit* path,
                           QLabel* size) {
    opnsav.DialogTitle = title;
    opnsav.Filter = "All Files | *.*";
    if (!ChooseFileToOpen(opnsav, path)) return false;
    ShowFileSize(path, size);
    return true;
}

void ShowSizeOfTypedPath(QLineEdit* path, QLabel* size) {
    QObject::connect(path, &QLineEdit::editingFinished, size, [path, size] {
        if (!path->isModified()) return;
        path->setModified(false);
        ShowFileSize(path, size);
    });
}

void ShowFileSize(const QLineEdit* path, QLabel* size) {
    size->setText("0");
    size->setToolTip(kSizeTip);
    if (path->text().isEmpty()) return;
    try {
        const std::int64_t length = FileLength(path->text().toStdString());
        const QString shown = QString::fromStdString(SpaceValue(static_cast<double>(length)));
        size->setText(shown);
        size->setToolTip(kSizeTip + ": " + shown + " (" + QString::number(length) + " bytes)");
    } catch (const std::exception&) {
        // A file that cannot be measured leaves the size empty, without a word.
        size->clear();
    }
}

void ChooseSaveToPath(CommonDialog& opnsav, const QString& title, const QString& basePath,
                      QLineEdit* savefile) {
    const std::string base = basePath.toStdString();
    opnsav.DialogTitle = title;
    opnsav.InitDir = FolderToOpenIn(basePath);
    try {
        opnsav.FileName = QString::fromStdString(fGetFileNameFromPath(base));
    } catch (const std::exception&) {
        opnsav.FileName.clear();
    }
    try {
        const QString e = QString::fromStdString(Extension(base));
        opnsav.Filter = "*." + e + " | *." + e;
    } catch (const std::exception&) {
        // Too long a path to find its extension in: the last filter stays.
    }
    if (opnsav.setAction(CommonDialog::Save)) savefile->setText(opnsav.FileName);
}

} // namespace kestrova
