// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A text box that reports a click into it, even while it is locked (read-only).
#pragma once

#include <QLineEdit>

namespace kestrova {

class ClickableTextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit ClickableTextBox(QWidget* parent = nullptr);

signals:
    // A left-button press inside the box, reported before the box handles it.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace kestrova
