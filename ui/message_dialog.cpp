// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/message_dialog.h"

#include "ui/clickable_label.h"
#include "ui/hover_button.h"
#include "ui/wrapped_label.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace kestrova {

MessageDialog::MessageDialog(QWidget* parent)
    : DialogWindow(parent, {0, 0, 4695, 2145}, {0, 0, 4725, 705}, "Split Message...",
                   {270, 150, 2880, 435}) {
    Label2 = NewLabel<WrappedLabel>(this, "Label2", {255, 900, 4200, 810}, "Label2", Verdana(9),
                      ButtonTextColour());

    // button image, place; caption, text, offset; highlight, design place; its caption
    HoverButton* OK = AddHoverButton({"Picture10", {3420, 1755}, "Label14", "OK", {375, 45},
                                     "Picture2", {1800, 1740}, "Label3"});
    Picture10 = OK->picture;
    Label14 = OK->caption;
    Picture2 = OK->highlight;
    Label3 = OK->highlightCaption;

    connect(OK, &HoverButton::clicked, this, &MessageDialog::OK_Click);
}

void MessageDialog::SetMessage(const QString& text, MessageKind kind) {
    kind_ = kind;
    setAccessibleDescription(text);
    Label2->setText(text);
    int grow = Label2->heightForWidth(Label2->width()) - Label2->height();
    if (grow <= 0) return;
    const QRect screenArea = screen()->availableGeometry();
    if (height() + grow <= screenArea.height()) {
        Label2->resize(Label2->width(), Label2->height() + grow);
    } else {
        // Taller than the screen: the dialog takes the screen's height and the text
        // scrolls in its place, to be read whole all the same.
        grow = screenArea.height() - height();
        ScrollText(Label2->height() + grow);
    }
    // The button and its highlight keep their place under the text.
    for (ClickableLabel* part : {Picture10, Picture2}) part->move(part->x(), part->y() + grow);
    setFixedSize(width(), height() + grow);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry()));
}

void MessageDialog::ScrollText(int height) {
    auto* area = new QScrollArea(this);
    area->setObjectName("Label2Scroll");
    area->setGeometry(Label2->x(), Label2->y(), Label2->width(), height);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The dialog's body shows through, as behind the label alone.
    area->viewport()->setAutoFillBackground(false);
    const int width = Label2->width() - area->verticalScrollBar()->sizeHint().width();
    Label2->resize(width, Label2->heightForWidth(width));
    area->setWidget(Label2);
    Label2->setAutoFillBackground(false);
    area->show();
}

void MessageDialog::OK_Click() { Unload(); }

} // namespace kestrova
