// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialog_window.h"

#include "ui/accessible_factory.h"
#include "ui/clickable_label.h"
#include "ui/elided_field.h"
#include "ui/hover_button.h"
#include "ui/window_activation.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>

namespace kestrova {

DialogWindow::DialogWindow(QWidget* parent, const Twips& clientArea, const Twips& titleBand,
                           const QString& title, const Twips& titlePlace)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    InstallAccessibleFactory();
    setPalette(DesignPalette(kDialogBodyColour));
    Picture1 = NewBand(this, "Picture1", titleBand, kTitleBandColour);
    Label1 = NewLabel(Picture1, "Label1", titlePlace, title, Verdana(15.75, Bold | Italic),
                      ButtonTextColour());

    Paint(this, kDialogBodyColour);
    setAccessibleName(title);
    setFixedSize(ToPixels(clientArea).size());
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    screen()->availableGeometry()));
    setMouseTracking(true);
}

HoverButton* DialogWindow::AddHoverButton(const HoverButtonDesign& design) {
    buttons_.push_back(new HoverButton(this, design));
    return buttons_.back();
}

QLabel* DialogWindow::NewHeading(const char* name, const Twips& place, const QString& text) {
    return NewLabel(this, name, place, text, Verdana(9, Bold), ButtonTextColour());
}

QLineEdit* DialogWindow::NewField(const char* name, const Twips& place, QLabel* heading) {
    QLineEdit* field = NewTextBox<ElidedField>(this, name, place, name, Verdana(8.25), kDialogBodyColour);
    MakeReadOnlyText(field, heading);
    return field;
}

void DialogWindow::FitText(QLabel* label) {
    int grow = label->heightForWidth(label->width()) - label->height();
    if (grow <= 0) return;
    const QRect screenArea = screen()->availableGeometry();
    if (height() + grow <= screenArea.height()) {
        label->resize(label->width(), label->height() + grow);
    } else {
        // Taller than the screen: the dialog takes the screen's height and the text
        // scrolls in its place, to be read whole all the same.
        grow = screenArea.height() - height();
        ScrollText(label, label->height() + grow);
    }
    for (HoverButton* button : buttons_)
        for (ClickableLabel* part : {button->picture, button->highlight}) part->move(part->x(), part->y() + grow);
    setFixedSize(width(), height() + grow);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry()));
}

void DialogWindow::ScrollText(QLabel* label, int height) {
    auto* area = new QScrollArea(this);
    area->setObjectName(label->objectName() + "Scroll");
    area->setGeometry(label->x(), label->y(), label->width(), height);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The dialog's body shows through, as behind the label alone.
    area->viewport()->setAutoFillBackground(false);
    const int width = label->width() - area->verticalScrollBar()->sizeHint().width();
    label->resize(width, label->heightForWidth(width));
    area->setWidget(label);
    label->setAutoFillBackground(false);
    area->show();
}

void DialogWindow::Unload() { QDialog::done(QDialog::Accepted); }

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    // Skips QDialog's handling, which would close the dialog on Escape and press
    // a default button on Enter.
    QWidget::keyPressEvent(event);
}

void DialogWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!buttons_.empty()) buttons_.front()->picture->setFocus(Qt::OtherFocusReason);
}

void DialogWindow::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A hide of the system's own (the dialog minimized with its owner) is not a close.
    if (!event->spontaneous()) ReturnKeyboardTo(parentWidget());
}

void DialogWindow::mousePressEvent(QMouseEvent* event) {
    // A press on the title band that no control there took: the band moves the
    // dialog, as a title bar would. The window manager moves it where it can.
    if (event->button() != Qt::LeftButton || !Picture1->geometry().contains(event->position().toPoint())) {
        QDialog::mousePressEvent(event);
        return;
    }
    event->accept();
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragFrom_ = event->globalPosition().toPoint() - pos();
}

void DialogWindow::mouseReleaseEvent(QMouseEvent* event) {
    dragFrom_.reset();
    QDialog::mouseReleaseEvent(event);
}

void DialogWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *dragFrom_);
        return;
    }
    // A move that a control under the pointer passed on is not one over the bare body.
    if (childAt(event->position().toPoint())) return;
    for (HoverButton* button : buttons_) button->HideHighlight();
}

} // namespace kestrova
