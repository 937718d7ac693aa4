// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/message_dialog.h"

#include "ui/clickable_label.h"
#include "ui/hover_button.h"
#include "ui/wrapped_label.h"

namespace kestrova {

// Builds a dialog from a wrapped text label and one OK button, whose four parts are also reachable
// through the member pointers. The label starts with "Label2" as its text, so SetMessage has to
// run before the dialog is shown. A click on OK closes it through Unload.
MessageDialog::MessageDialog(QWidget* parent)
    : DialogWindow(parent, {0, 0, 4695, 2145}, {0, 0, 4725, 705}, "Split Message...",
                   {270, 150, 2880, 435}) {
    Label2 = NewLabel<WrappedLabel>(this, "Label2", {255, 900, 4200, 810}, "Label2", Verdana(9),
                      ButtonTextColour());

    // button image, place; caption, text, offset; highlight, design place; its caption
    HoverButton* OK = AddHoverButton({"Picture10", {3420, 1755}, "Label14", "OK", {375, 45},
                                     "Picture2", {1800, 1740}, "Label3"});
    Picture10 = OK->picture;
    Label14 = OK->caption;
    Picture2 = OK->highlight;
    Label3 = OK->highlightCaption;

    connect(OK, &HoverButton::clicked, this, &MessageDialog::OK_Click);
}

void MessageDialog::SetMessage(const QString& text, MessageKind kind) {
    kind_ = kind;
    setAccessibleDescription(text);
    Label2->setText(text);
    // Comes after setText, because the dialog must be fitted to the new text, not to the one
    // before.
    FitText(Label2);
}

void MessageDialog::OK_Click() { Unload(); }

} // namespace kestrova
