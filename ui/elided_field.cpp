// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/elided_field.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace kestrova {

namespace {

// The room QLineEdit keeps between its contents' edge and its text.
constexpr int kSideMargin = 2;

} // namespace

ElidedField::ElidedField(QWidget* parent) : QLineEdit(parent) {}

// Both the measuring in ShownText and the drawing in paintEvent use this rectangle, so a shortened
// text fits where it is drawn.
QRect ElidedField::TextArea() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return contents.marginsRemoved(textMargins()).adjusted(kSideMargin, 0, -kSideMargin, 0);
}

QString ElidedField::ShownText() const {
    // Cuts at the left, so a long path keeps its end, the file name; a text that fits comes back
    // unchanged.
    return fontMetrics().elidedText(text(), Qt::ElideLeft, TextArea().width());
}

void ElidedField::paintEvent(QPaintEvent* event) {
    const QString shown = ShownText();
    // With the focus or a selection QLineEdit paints the whole text itself, since its cursor and
    // selection follow the full text, not the shortened one.
    if (hasFocus() || hasSelectedText() || shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(TextArea(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace kestrova
