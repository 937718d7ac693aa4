// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/clickable_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace kestrova {

namespace {

// A clickable label as a screen reader sees it: once it takes the keyboard, a
// button or a link, named, with a press action; before, the text it shows. Asked
// each time, as the interface may be made before the label takes the keyboard.
class AccessibleClickableLabel : public QAccessibleWidget {
public:
    explicit AccessibleClickableLabel(ClickableLabel* label) : QAccessibleWidget(label) {}

    QAccessible::Role role() const override {
        if (!label()->IsKeyboardControl()) return QAccessible::StaticText;
        return label()->ControlKind() == ClickableLabel::Kind::Link ? QAccessible::Link
                                                                    : QAccessible::Button;
    }
    QString text(QAccessible::Text kind) const override {
        const QString text = QAccessibleWidget::text(kind);
        return kind == QAccessible::Name && text.isEmpty() ? label()->text() : text;
    }

    QStringList actionNames() const override {
        const QStringList own = QAccessibleWidget::actionNames();
        return label()->IsKeyboardControl() ? QStringList{pressAction()} + own : own;
    }
    void doAction(const QString& action) override {
        if (action != pressAction() || !label()->IsKeyboardControl()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Pressed once the screen reader has been answered: a press that opens a
        // modal dialog returns only when the dialog closes, and the screen reader
        // would wait that long for its answer, unable to read the dialog.
        QTimer::singleShot(0, label(), &ClickableLabel::Press);
    }

private:
    ClickableLabel* label() const { return static_cast<ClickableLabel*>(widget()); }
};

QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object) {
    auto* label = qobject_cast<ClickableLabel*>(object);
    if (className != ClickableLabel::staticMetaObject.className() || !label) return nullptr;
    return new AccessibleClickableLabel(label);
}

} // namespace

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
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
