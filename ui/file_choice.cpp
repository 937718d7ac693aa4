#include "ui/file_choice.h"

#include "core/file_io.h"
#include "core/text_helpers.h"
#include "ui/common_dialog.h"

#include <QLabel>
#include <QLineEdit>

#include <stdexcept>

namespace kestrova {

void ChooseFileShowingSize(CommonDialog& opnsav, const QString& title, QLineEdit* path,
                           QLabel* size) {
    opnsav.DialogTitle = title;
    size->clear();
    opnsav.Filter = "All Files | *.*";
    opnsav.setAction(CommonDialog::Open);
    path->setText(opnsav.FileName);
    ShowFileSize(path, size);
    opnsav.FileName.clear();
}

void ShowSizeOfTypedPath(QLineEdit* path, QLabel* size) {
    QObject::connect(path, &QLineEdit::editingFinished, size, [path, size] {
        if (!path->isModified()) return;
        path->setModified(false);
        ShowFileSize(path, size);
    });
}

void ShowFileSize(const QLineEdit* path, QLabel* size) {
    size->clear();
    try {
        const std::int64_t length = FileLength(path->text().toStdString());
        size->setText(QString::fromStdString(SpaceValue(static_cast<double>(length))));
    } catch (const std::exception&) {
        // A file that cannot be measured leaves the size empty, without a word.
    }
}

void ChooseSaveToPath(CommonDialog& opnsav, const QString& title, const QString& basePath,
                      QLineEdit* savefile) {
    const std::string base = basePath.toStdString();
    opnsav.DialogTitle = title;
    try {
        opnsav.InitDir = QString::fromStdString(DirectoryPart(base));
    } catch (const std::exception&) {
        // A path without a folder: the dialog opens where it last was.
        opnsav.InitDir.clear();
    }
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
    opnsav.setAction(CommonDialog::Save);
    savefile->setText(opnsav.FileName);
}

} // namespace kestrova
