// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A dialog button made of pictures: the button with its caption, and a highlighted
// copy of both that is moved onto the button while the pointer is over it or the
// keyboard's focus shows on it. The button's picture takes the focus.
#pragma once

#include "ui/controls.h"

#include <QObject>
#include <QPoint>
#include <QString>

namespace kestrova {

class ClickableLabel;

// One row of a dialog's button table; places and offsets in twips.
struct HoverButtonDesign {
    const char* picture;
    QPoint picturePlace;
    const char* caption;
    QString text;
    QPoint captionOffset;
    const char* highlight;
    QPoint highlightPlace; // where the highlight sits, hidden, until first lit
    const char* highlightCaption;
};

class HoverButton : public QObject {
    Q_OBJECT
public:
    // Creates the four controls in `dialog`, named as the design row names them;
    // screen readers know the button by its caption.
    HoverButton(QWidget* dialog, const HoverButtonDesign& design);

    ClickableLabel* const picture;
    ClickableLabel* const caption;
    ClickableLabel* const highlight;
    ClickableLabel* const highlightCaption;

    // Only the pointer moving over the dialog's bare background turns a highlight
    // off, unless the button has the keyboard's focus, or that focus leaving the
    // button.
    void HideHighlight();

signals:
    // A click on the button, the highlight or either caption.
    void clicked();

private:
    void ShowHighlight();
};

} // namespace kestrova
