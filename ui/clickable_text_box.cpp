// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/clickable_text_box.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>

namespace kestrova {

namespace {

// A key that would change the text of an unlocked box.
bool Edits(QKeyEvent* event) {
    const QString text = event->text();
    return (!text.isEmpty() && text.front().isPrint()) || event->key() == Qt::Key_Backspace ||
           event->key() == Qt::Key_Delete || event->matches(QKeySequence::Paste) ||
           event->matches(QKeySequence::Cut);
}

} // namespace

ClickableTextBox::ClickableTextBox(QWidget* parent) : QLineEdit(parent) {
    // Whatever changed the text of a box that Tab opened (a key, a paste from the
    // menu, an input method): the box is taken as if clicked.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!tried_) return;
        tried_ = false;
        emit clicked();
    });
}

void ClickableTextBox::mousePressEvent(QMouseEvent* event) {
    // Unlocking first lets the same press place the cursor in the box.
    if (event->button() == Qt::LeftButton) {
        tried_ = false;
        emit clicked();
    }
    QLineEdit::mousePressEvent(event);
}

void ClickableTextBox::keyPressEvent(QKeyEvent* event) {
    // Unlocking first lets the same key type into the box.
    if (isReadOnly() && Edits(event)) emit clicked();
    QLineEdit::keyPressEvent(event);
}

void ClickableTextBox::focusInEvent(QFocusEvent* event) {
    const bool byTab = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (byTab && isReadOnly()) {
        tried_ = true;
        setReadOnly(false);
    }
    QLineEdit::focusInEvent(event);
}

void ClickableTextBox::focusOutEvent(QFocusEvent* event) {
    // A menu of the box or another window taking the keyboard leaves it open.
    const bool left = event->reason() != Qt::PopupFocusReason &&
                      event->reason() != Qt::ActiveWindowFocusReason;
    if (tried_ && left) {
        tried_ = false;
        setReadOnly(true);
    }
    QLineEdit::focusOutEvent(event);
}

} // namespace kestrova
