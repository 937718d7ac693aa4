// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The question a run asks before it replaces a file that holds other bytes, in
// the look of the message dialogs: the file's name under the title band, "Yes"
// to replace it and "No" to keep it. It opens with No focused, so that a hasty
// Enter keeps the file; Escape or closing the dialog answers No as well.
#pragma once

#include "ui/dialog_window.h"

namespace kestrova {

class ClickableLabel;

class ReplaceQuestion : public DialogWindow {
    Q_OBJECT
public:
    // Asks about the file at `path`, named by its name alone.
    explicit ReplaceQuestion(const QString& path, QWidget* parent = nullptr);

    // Asks in a fresh dialog, modally over `parent`'s window; true when the user
    // chose Yes.
    static bool Ask(const QString& path, QWidget* parent = nullptr);

    // The question's text for the file at `path`.
    static QString Question(const QString& path);

    // True once Yes was chosen.
    bool Replacing() const { return replacing_; }

    // Escape or a close by the window manager: the answer No.
    void reject() override;

    QLabel* Label2; // the question
    ClickableLabel* Picture9; // Yes
    ClickableLabel* Label19;
    ClickableLabel* Picture3;
    ClickableLabel* Label16;
    ClickableLabel* Picture10; // No
    ClickableLabel* Label14;
    ClickableLabel* Picture2;
    ClickableLabel* Label15;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Yes_Click();
    void No_Click();

    bool replacing_ = false;
};

} // namespace kestrova
