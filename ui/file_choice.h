// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The browse actions that the task windows share: choosing a file to read, with
// its size shown beside it, and choosing where to save, with a name proposed. A
// cancelled dialog changes nothing.
#pragma once

#include <QString>

class QLabel;
class QLineEdit;

namespace kestrova {

class CommonDialog;

// Shows the Open dialog in the folder of the path in `path`, proposing no name,
// and puts the chosen path into `path`. Returns false after a cancel, which
// leaves `path` as it was. The dialog's FileName is empty afterwards either way.
bool ChooseFileToOpen(CommonDialog& opnsav, QLineEdit* path);

// Shows the Open dialog for any file (as ChooseFileToOpen) and shows the chosen
// file's size in `size`. Returns false after a cancel, which changes nothing.
bool ChooseFileShowingSize(CommonDialog& opnsav, const QString& title, QLineEdit* path,
                           QLabel* size);

// Shows in `size` the size text of the file that `path` names, its exact length
// in the tooltip: "0" for an empty `path`, nothing for a file that cannot be measured.
void ShowFileSize(const QLineEdit* path, QLabel* size);

// Has `size` follow the path the user types into `path`, once the box loses the
// focus; a path set by the program leaves it as it is.
void ShowSizeOfTypedPath(QLineEdit* path, QLabel* size);

// Shows the Save dialog in the folder of `basePath`, proposing its file name,
// filtered by its extension, and puts the chosen path into `savefile`; a cancel
// leaves `savefile` as it was. A `basePath` without a folder has no name to
// propose: the dialog then opens without one. The dialog's FileName keeps the
// chosen path, or after a cancel the proposed name.
void ChooseSaveToPath(CommonDialog& opnsav, const QString& title, const QString& basePath,
                      QLineEdit* savefile);

} // namespace kestrova
