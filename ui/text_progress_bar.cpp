#include "ui/text_progress_bar.h"

#include <QPainter>

namespace kestrova {

namespace {

const QColor kFillColour(130, 170, 240);
const QColor kFrameColour(120, 140, 170);

} // namespace

TextProgressBar::TextProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    reset();
}

void TextProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const int span = maximum() - minimum();
    const int done = qBound(0, value() - minimum(), span);
    if (span > 0) painter.fillRect(QRect(0, 0, width() * done / span, height()), kFillColour);
    painter.setPen(kFrameColour);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace kestrova
