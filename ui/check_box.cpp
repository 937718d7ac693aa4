// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/check_box.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace kestrova {

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

QRect CheckBox::FocusFrame() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, this) & rect();
}

void CheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // As the style would: the focus shows once the keyboard has moved it in the window.
    const bool focusShown = (option.state & QStyle::State_HasFocus) &&
                            (option.state & QStyle::State_KeyboardFocusChange);
    option.state &= ~QStyle::State_HasFocus;
    painter.drawControl(QStyle::CE_CheckBox, option);
    if (!focusShown) return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(FocusFrame().adjusted(0, 0, -1, -1));
}

} // namespace kestrova
