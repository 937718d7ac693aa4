// A label or image that the user can click: it shows the hand pointer and reports
// clicks and pointer moves over itself.
#pragma once

#include <QLabel>

namespace kestrova {

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr);

signals:
    // A left-button press and release, both over this control.
    void clicked();
    // The pointer moved over this control.
    void pointerMoved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace kestrova
