// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The file dialog component of a task window (its `opnsav`): the caller sets a
// title, one filter and a proposed name, shows the Open or the Save dialog, and
// reads the chosen file's full path back from FileName.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kestrova {

// What one showing of the dialog puts before the user.
struct FileDialogRequest {
    int action = 0;     // CommonDialog::Open or CommonDialog::Save
    QString title;
    QString nameFilter; // in the toolkit's form: "All Files (*)"
    QString fileName;   // the proposed name or path; may be empty
    QString folder;     // the folder to open in; empty for the dialog's own choice
};

class CommonDialog : public QObject {
    Q_OBJECT
public:
    enum Action { Open = 1, Save = 2 };

    // Asks the user for a file: the chosen file's full path, or nothing after a cancel.
    using Chooser = std::function<std::optional<QString>(const FileDialogRequest&)>;

    // One component per window; its dialogs open over `window`.
    CommonDialog(QWidget* window, const char* name);

    QString DialogTitle;
    QString Filter;   // file types: "description | pattern", more joined by " | "
    QString FileName; // before showing, the proposed name; after, the chosen full path
    QString InitDir;  // the folder the dialog opens in; empty for the dialog's own choice

    // Shows the Open (1) or the Save (2) dialog and returns when the user has chosen
    // or cancelled: true for a choice, false for a cancel, which leaves FileName as
    // it was and is not an error.
    bool setAction(int action);

    // Puts `chooser` in the place of the toolkit's dialog, for every later showing.
    void SetChooser(Chooser chooser);

private:
    Chooser chooser_;
};

// A filter "description | pattern" in the toolkit's form "description (pattern)";
// several, "d1 | p1 | d2 | p2", in its form "d1 (p1);;d2 (p2)".
// The patterns "*.*" and "*." become "*": the toolkit would match them only
// against names holding a dot (or ending in one), where the platform they come
// from lists every file, or every file without an extension.
QString ToolkitNameFilter(const QString& filter);

} // namespace kestrova
