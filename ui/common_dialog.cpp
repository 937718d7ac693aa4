// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/common_dialog.h"

#include "ui/window_activation.h"

#include <QFileDialog>
#include <QStringList>

#include <utility>

namespace kestrova {

namespace {

// Shows a modal file dialog for a window and hands back the path the user chose. setAction packs
// the component's public fields into a request, with the filter rewritten by ToolkitNameFilter,
// and passes it to the stored chooser, which is AskWithFileDialog until SetChooser replaces it. An
// empty optional stands for no choice and leaves FileName alone; a choice overwrites it, so the
// next showing proposes that path unless the caller sets another name.
std::optional<QString> AskWithFileDialog(QWidget* window, const FileDialogRequest& request) {
    const bool save = request.action == CommonDialog::Save;
    QFileDialog dialog(window, request.title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(request.nameFilter);
    // A Save-to name is where the files go, not a file that is written over as it
    // stands; the windows say what they will write before they write it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.folder.isEmpty()) dialog.setDirectory(request.folder);
    // After setDirectory, so that a proposed name that is a full path opens its own folder instead
    // of the requested one.
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    const int answer = dialog.exec();
    // Ahead of the early returns, so that a cancel passes through here too.
    ReturnKeyboardTo(window);
    if (answer != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

QString ToolkitPattern(const QString& pattern) {
    return pattern == "*.*" || pattern == "*." ? QStringLiteral("*") : pattern;
}

} // namespace

CommonDialog::CommonDialog(QWidget* window, const char* name)
    : QObject(window),
      chooser_([window](const FileDialogRequest& request) {
          return AskWithFileDialog(window, request);
      }) {
    setObjectName(name);
}

bool CommonDialog::setAction(int action) {
    // The braces fill FileDialogRequest by position, so their order has to follow its fields.
    const std::optional<QString> chosen =
        chooser_({action, DialogTitle, ToolkitNameFilter(Filter), FileName, InitDir});
    if (chosen) FileName = *chosen;
    return chosen.has_value();
}

void CommonDialog::SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }

QString ToolkitNameFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList types;
    // Steps over description and pattern together: "Logs | *.txt; *.log" becomes "Logs (*.txt
    // *.log)".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        // A lone text is a pattern that describes itself.
        const bool paired = i + 1 < parts.size();
        const QString pattern = parts[paired ? i + 1 : i].trimmed();
        const QString description = parts[i].trimmed();
        QStringList patterns;
        for (const QString& one : pattern.split(';', Qt::SkipEmptyParts))
            patterns.append(ToolkitPattern(one.trimmed()));
        // The two-argument arg() fills both places in one pass, so a "%2" inside a description
        // stays as it is.
        types.append(QStringLiteral("%1 (%2)").arg(description, patterns.join(' ')));
    }
    return types.join(";;");
}

} // namespace kestrova
