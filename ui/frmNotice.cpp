// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/frmNotice.h"

#include "ui/hover_button.h"

#include <QLabel>

namespace kestrova {

// Lays out three fixed paragraphs and an OK button on a DialogWindow; a click on OK unloads it.
// The notice hands nothing back, so a caller only has to run it and wait for it to close.
frmNotice::frmNotice(QWidget* parent)
    : DialogWindow(parent, {0, 0, 5145, 3360}, {0, 0, 5175, 690}, "Legal Notice",
                   {345, 150, 2310, 390}) {
    const QFont font = Verdana(9.75);
    const QColor black = ButtonTextColour();
    // control        in    name       left top   width height
    Label2 = NewLabel(this, "Label2", {345, 945,  4605, 555},
                      "Always make a backup of the original file that you wish to split/join "
                      "before proceeding.", font, black);
    Label3 = NewLabel(this, "Label3", {345, 1560, 4605, 720},
                      "Harnwick Software will not be responsible for any loss or damage of "
                      "files caused by using Kestrova!", font, black);
    Label5 = NewLabel(this, "Label5", {345, 2475, 4605, 315},
                      "Kestrova! is 100% safe when used properly.", font, black);

    // button image, place; caption, text, offset; highlight, design place; its caption
    HoverButton* OK = AddHoverButton({"Picture10", {3795, 2910}, "Label14", "OK", {375, 45},
                                     "Picture2", {2175, 3015}, "Label4"});
    // AddHoverButton has already created these four controls; the fields are only further pointers
    // to them and own nothing.
    Picture10 = OK->picture;
    Label14 = OK->caption;
    Picture2 = OK->highlight;
    Label4 = OK->highlightCaption;

    // One connection is enough for the whole button, because HoverButton passes on clicks from its
    // picture, its caption, the highlight and the highlight's caption as its own clicked signal.
    connect(OK, &HoverButton::clicked, this, &frmNotice::OK_Click);
}

void frmNotice::OK_Click() { Unload(); }

} // namespace kestrova
