// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/hover_button.h"

#include "ui/clickable_label.h"

namespace kestrova {

namespace {

const Twips kButtonSize{0, 0, 1020, 300};

ClickableLabel* NewButtonPicture(QWidget* dialog, const char* name, QPoint place,
                                 const char* picture) {
    return NewImage<ClickableLabel>(dialog, name,
                                    {place.x(), place.y(), kButtonSize.width, kButtonSize.height},
                                    picture);
}

ClickableLabel* NewButtonCaption(QWidget* picture, const char* name, const QString& text,
                                 QPoint offset) {
    return NewLabel<ClickableLabel>(picture, name, {offset.x(), offset.y()}, text, Verdana(8.25),
                                    ButtonTextColour());
}

} // namespace

HoverButton::HoverButton(QWidget* dialog, const HoverButtonDesign& design)
    : QObject(dialog),
      picture(NewButtonPicture(dialog, design.picture, design.picturePlace, "button")),
      caption(NewButtonCaption(picture, design.caption, design.text, design.captionOffset)),
      highlight(NewButtonPicture(dialog, design.highlight, design.highlightPlace, "button-lit")),
      highlightCaption(
          NewButtonCaption(highlight, design.highlightCaption, design.text, design.captionOffset)) {
    highlight->hide();
    // Moves over the button and its caption light it. The highlight does not
    // follow the pointer, so moves over it change nothing.
    for (ClickableLabel* lights : {picture, caption}) {
        lights->setMouseTracking(true);
        connect(lights, &ClickableLabel::pointerMoved, this, &HoverButton::ShowHighlight);
    }
    for (ClickableLabel* part : {picture, caption, highlight, highlightCaption})
        connect(part, &ClickableLabel::clicked, this, &HoverButton::clicked);
    // The keyboard's focus lights the button as the pointer does, from the moment
    // the dialog opens with its first button focused.
    picture->TakeKeyboard(design.text, ClickableLabel::Kind::Button, ClickableLabel::FocusLook::Owner);
    connect(picture, &ClickableLabel::focusShown, this, [this](bool shown) {
        if (shown)
            ShowHighlight();
        else
            highlight->hide();
    });
}

void HoverButton::ShowHighlight() {
    highlight->move(picture->pos());
    highlight->raise();
    highlight->show();
}

void HoverButton::HideHighlight() {
    // The button that has the keyboard's focus stays lit: the light is where the focus shows.
    if (!picture->hasFocus()) highlight->hide();
}

} // namespace kestrova
