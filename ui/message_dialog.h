// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The message dialog of which frmSplitMsg and frmJoinMsg are two copies, title
// included: a text under the title band and an OK button.
#pragma once

#include "ui/dialog_window.h"

namespace kestrova {

class ClickableLabel;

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
    void SetMessage(const QString& text);

protected:
    explicit MessageDialog(QWidget* parent);

private:
    void OK_Click();
    // Puts the text into a scrolling area `height` pixels high, in its place.
    void ScrollText(int height);
};

} // namespace kestrova
