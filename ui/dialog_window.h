// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the program's own dialogs share: a fixed frame without a title bar, centred
// and kept out of the task bar; the pale body under an orange title band; no
// keyboard handling of its own beyond its buttons'; a title band that moves the
// dialog when dragged; and hover buttons whose highlights go off over the bare body.
#pragma once

#include "ui/controls.h"

#include <QDialog>
#include <QPoint>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;

namespace kestrova {

class HoverButton;
struct HoverButtonDesign;

class DialogWindow : public QDialog {
    Q_OBJECT
public:
    QWidget* Picture1; // the title band
    QLabel* Label1;    // the title

    // Escape (or the window manager) cannot close a dialog: only its buttons do.
    void reject() override {}

protected:
    DialogWindow(QWidget* parent, const Twips& clientArea, const Twips& titleBand,
                 const QString& title, const Twips& titlePlace);

    HoverButton* AddHoverButton(const HoverButtonDesign& design);

    // A summary's field: a heading sized to its text and a borderless, read-only
    // text box under it, named by its heading, that shows its own name until the
    // caller fills it.
    QLabel* NewHeading(const char* name, const Twips& place, const QString& text);
    QLineEdit* NewField(const char* name, const Twips& place, QLabel* heading);

    // Shows `label`'s whole text (a WrappedLabel's, set already): a text longer
    // than the designed place makes the dialog taller, its width, colours and
    // buttons kept, the buttons under the text; one taller than the screen scrolls.
    void FitText(QLabel* label);

    // Closes the dialog, ending its modal showing.
    void Unload();

    void keyPressEvent(QKeyEvent* event) override;
    // Puts the focus on the first button, so that Enter or Space answers the dialog.
    void showEvent(QShowEvent* event) override;
    // Gives the keyboard back to the window that opened the dialog.
    void hideEvent(QHideEvent* event) override;
    // Dragging the title band moves the dialog; a move over the bare body turns
    // the buttons' highlights off.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Puts `label` into a scrolling area `height` pixels high, in its place.
    void ScrollText(QLabel* label, int height);

    std::vector<HoverButton*> buttons_;
    // While the band is dragged without the window manager's help: where the
    // pointer is from the dialog's top left corner.
    std::optional<QPoint> dragFrom_;
};

} // namespace kestrova
