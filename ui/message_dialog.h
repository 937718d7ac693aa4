// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The message dialog of which frmSplitMsg and frmJoinMsg are two copies, title
// included: a text under the title band and an OK button.
#pragma once

#include "ui/dialog_window.h"

namespace kestrova {

class ClickableLabel;

// What a message says: a refusal or a failure (an alert to screen readers), or
// a report of how a run ended.
enum class MessageKind { Alert, Report };

class MessageDialog : public DialogWindow {
    Q_OBJECT
public:
    QLabel* Label2; // the message
    ClickableLabel* Picture10;
    ClickableLabel* Label14;
    ClickableLabel* Picture2;
    ClickableLabel* Label3;

    // Shows `text` whole: a text longer than the designed place makes the dialog
    // taller, its width, colours and button kept; one taller than the screen
    // scrolls. Long paths wrap after their '/' separators, names stay whole.
    // Screen readers find the text as the dialog's description.
    void SetMessage(const QString& text, MessageKind kind = MessageKind::Alert);

    bool IsAlert() const { return kind_ == MessageKind::Alert; }

protected:
    explicit MessageDialog(QWidget* parent);

private:
    void OK_Click();

    MessageKind kind_ = MessageKind::Alert;
};

} // namespace kestrova
