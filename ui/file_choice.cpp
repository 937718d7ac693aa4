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
    try {
        const std::int64_t length = FileLength(path->text().toStdString());
        size->setText(QString::fromStdString(SpaceValue(static_cast<double>(length))));
    } catch (const std::exception&) {
        // A file that cannot be measured leaves the size empty, without a word.
    }
    opnsav.FileName.clear();
}

void ChooseSaveToPath(CommonDialog& opnsav, const QString& title, const QString& basePath,
                      QLineEdit* savefile) {
    const std::string base = basePath.toStdString();
    opnsav.DialogTitle = title;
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
