// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/clickable_text_box.h"

#include <QMouseEvent>

namespace kestrova {

ClickableTextBox::ClickableTextBox(QWidget* parent) : QLineEdit(parent) {}

void ClickableTextBox::mousePressEvent(QMouseEvent* event) {
    // Unlocking first lets the same press place the cursor in the box.
    if (event->button() == Qt::LeftButton) emit clicked();
    QLineEdit::mousePressEvent(event);
}

} // namespace kestrova
