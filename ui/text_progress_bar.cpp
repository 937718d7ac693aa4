// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/text_progress_bar.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

// Paints the fill, frame and centred text directly, without the desktop style. Two measures are
// kept apart: the fill follows fill_ while that is set and the bar's value otherwise, and runDone_
// reaches only screen readers. Setting the one never changes the other.
const QColor kFillColour(130, 170, 240);
const QColor kFrameColour(120, 140, 170);

} // namespace

TextProgressBar::TextProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    reset();
    setFormat(QString());
}

QString TextProgressBar::text() const { return value() < minimum() ? format() : QProgressBar::text(); }

void TextProgressBar::SetFill(double fraction) {
    fill_ = qBound(0.0, fraction, 1.0);
    update();
}

void TextProgressBar::ClearFill() {
    fill_ = -1;
    update();
}

void TextProgressBar::SetRunDone(double fraction) {
    const int before = PercentDone();
    runDone_ = std::max(runDone_, std::clamp(fraction, 0.0, 1.0));
    // Screen readers are told only when the whole percent changes: going from 0.412 to 0.418 stays
    // at 41 and sends nothing.
    if (PercentDone() == before) return;
    QAccessibleValueChangeEvent changed(this, PercentDone());
    QAccessible::updateAccessibility(&changed);
}

// The small addend offsets floating-point error: 0.29 * 100 comes out just below 29 and would
// otherwise round down to 28.
int TextProgressBar::PercentDone() const { return static_cast<int>(std::floor(runDone_ * 100 + 1e-9)); }

double TextProgressBar::Fill() const {
    if (fill_ >= 0) return fill_;
    const int span = maximum() - minimum();
    // After reset the value lies below the minimum, and qBound turns that into an empty fill.
    return span > 0 ? static_cast<double>(qBound(0, value() - minimum(), span)) / span : 0.0;
}

void TextProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(QRect(0, 0, qRound(width() * Fill()), height()), kFillColour);
    painter.setPen(kFrameColour);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace kestrova
