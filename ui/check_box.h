// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A check box on a main window's coloured body whose keyboard focus shows as a
// frame in its text's colour around its text: the style's own focus mark, drawn
// in the highlight colour, is hard to see on the body's blue.
#pragma once

#include <QCheckBox>

namespace kestrova {

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    CheckBox(const QString& text, QWidget* parent);

    // Where the focus frame is drawn, in the box's own coordinates: around its text.
    QRect FocusFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kestrova
