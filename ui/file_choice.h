// The browse actions that the task windows share: choosing a file to read, with
// its size shown beside it, and choosing where to save, with a name proposed.
#pragma once

#include <QString>

class QLabel;
class QLineEdit;

namespace kestrova {

class CommonDialog;

// Shows the Open dialog for any file and puts the chosen path into `path` and its
// size text into `size`. Each step stands alone: a file that cannot be measured
// leaves `size` empty, a cancel empties `path`, and nothing is reported. The
// dialog's FileName is emptied afterwards, so the next Open proposes nothing.
void ChooseFileShowingSize(CommonDialog& opnsav, const QString& title, QLineEdit* path,
                           QLabel* size);

// Shows the size text of the file that `path` names in `size`, or leaves `size`
// empty when it cannot be measured.
void ShowFileSize(const QLineEdit* path, QLabel* size);

// Has `size` follow the path the user types into `path`, once the box loses the
// focus; a path set by the program leaves it as it is.
void ShowSizeOfTypedPath(QLineEdit* path, QLabel* size);

// Shows the Save dialog in the folder of `basePath`, proposing its file name,
// filtered by its extension, and puts the dialog's FileName into `savefile`: the chosen path, or
// after a cancel the proposed name. A `basePath` without a folder has no name to
// propose: the dialog then opens without one.
void ChooseSaveToPath(CommonDialog& opnsav, const QString& title, const QString& basePath,
                      QLineEdit* savefile);

} // namespace kestrova
