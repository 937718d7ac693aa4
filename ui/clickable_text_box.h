// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A text box that reports a click into it, even while it is locked (read-only),
// and lets the keyboard do what the click does. A locked box entered with Tab
// opens for typing as it stands: the first text typed, pasted or deleted there
// reports a click, and leaving it untouched locks it again, so that Tab only
// passing through changes nothing. Typing into a locked box that has the focus
// otherwise reports a click as well.
#pragma once

#include <QLineEdit>

namespace kestrova {

class ClickableTextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit ClickableTextBox(QWidget* parent = nullptr);

    // Unlocked by its owner (a click or typing took it), not only opened for
    // typing by Tab.
    bool IsChosen() const { return !isReadOnly() && !tried_; }

signals:
    // A left-button press inside the box, reported before the box handles it; or
    // the keyboard's first change to a box that was locked: reported before a key
    // reaches a locked box, and after the change in one that Tab opened.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Opened for typing by Tab while locked, and not changed since.
    bool tried_ = false;
};

} // namespace kestrova
