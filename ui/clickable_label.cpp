#include "ui/clickable_label.h"

#include <QMouseEvent>

namespace kestrova {

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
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

} // namespace kestrova
