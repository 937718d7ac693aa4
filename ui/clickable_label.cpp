// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/clickable_label.h"

#include "ui/accessible_factory.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kestrova {

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
    InstallAccessibleFactory();
    setCursor(Qt::PointingHandCursor);
}

void ClickableLabel::TakeKeyboard(const QString& accessibleName, Kind kind, FocusLook look) {
    keyboard_ = true;
    kind_ = kind;
    look_ = look;
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(accessibleName);
}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    // Taking the press makes the release come back here rather than to the container.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (rect().contains(event->position().toPoint())) emit clicked();
}

void ClickableLabel::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    emit pointerMoved();
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (keyboard_ && !event->isAutoRepeat() &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

namespace {

// Set on a window once the keyboard has been used in it: its focus shows from then on.
const char* const kKeyboardUsed = "kestrovaKeyboardUsed";

} // namespace

bool ClickableLabel::event(QEvent* event) {
    // Seen here rather than in keyPressEvent: Tab is taken before that, and may
    // leave the focus where it is.
    if (event->type() == QEvent::KeyPress && keyboard_ && hasFocus()) {
        window()->setProperty(kKeyboardUsed, true);
        ShowFocus(true);
    }
    return QLabel::event(event);
}

void ClickableLabel::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    // Tab from another control (a text box, which takes the key itself) is the
    // keyboard used. The focus a dialog gives its first control as it opens comes
    // for another reason.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason)
        window()->setProperty(kKeyboardUsed, true);
    if (look_ == FocusLook::Owner || window()->property(kKeyboardUsed).toBool()) ShowFocus(true);
}

void ClickableLabel::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    ShowFocus(false);
}

void ClickableLabel::ShowFocus(bool shown) {
    if (shown == focusShown_) return;
    focusShown_ = shown;
    emit focusShown(shown);
    update();
}

void ClickableLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!focusShown_ || look_ != FocusLook::Frame) return;
    QPainter painter(this);
    QPen dotted(palette().color(QPalette::WindowText), 1, Qt::DotLine);
    painter.setPen(dotted);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace kestrova
