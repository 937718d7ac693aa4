// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A label or image that the user can click: it shows the hand pointer and reports
// clicks and pointer moves over itself. One that takes the keyboard is a button
// (or a link) to the keyboard and to screen readers as well.
#pragma once

#include <QLabel>

namespace kestrova {

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr);

    // How a control that takes the keyboard shows that it has the focus.
    enum class FocusLook {
        Frame, // a dotted frame around it
        Owner, // nothing of its own: its owner shows it, told by focusShown
    };
    // What the control is to a screen reader.
    enum class Kind { Button, Link };

    // Lets Tab stop here and Space or Enter do what a click does, and makes the
    // control a named button or link with a press action for screen readers.
    void TakeKeyboard(const QString& accessibleName, Kind kind = Kind::Button,
                      FocusLook look = FocusLook::Frame);

    // True once TakeKeyboard has made it a button or link.
    bool IsKeyboardControl() const { return keyboard_; }
    Kind ControlKind() const { return kind_; }

    // Does what a click does.
    void Press() { emit clicked(); }

signals:
    // A left-button press and release, both over this control, or Space or Enter
    // while it has the focus.
    void clicked();
    // The pointer moved over this control.
    void pointerMoved();
    // The control's focus is to be shown, or no longer. A control whose owner
    // shows its focus (a dialog's button) shows it whenever it has it. A framed
    // one, as on the platform the design comes from, once the keyboard is used in
    // the window: from the first key pressed on a control that has it, or from
    // Tab moving the focus to it.
    void focusShown(bool shown);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool keyboard_ = false;
    Kind kind_ = Kind::Button;
    FocusLook look_ = FocusLook::Frame;
    bool focusShown_ = false;

    void ShowFocus(bool shown);
};

} // namespace kestrova
