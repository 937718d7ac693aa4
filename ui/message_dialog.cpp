#include "ui/message_dialog.h"

#include "ui/clickable_label.h"
#include "ui/hover_button.h"

#include <QLabel>
#include <QScreen>
#include <QStyle>

namespace kestrova {

MessageDialog::MessageDialog(QWidget* parent)
    : DialogWindow(parent, {0, 0, 4695, 2145}, {0, 0, 4725, 705}, "Split Message...",
                   {270, 150, 2880, 435}) {
    Label2 = NewLabel(this, "Label2", {255, 900, 4200, 810}, "Label2", Verdana(9),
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

void MessageDialog::SetMessage(const QString& text) {
    Label2->setText(text);
    const int grow = Label2->heightForWidth(Label2->width()) - Label2->height();
    if (grow <= 0) return;
    Label2->resize(Label2->width(), Label2->height() + grow);
    // The button and its highlight keep their place under the text.
    for (ClickableLabel* part : {Picture10, Picture2}) part->move(part->x(), part->y() + grow);
    setFixedSize(width(), height() + grow);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry()));
}

void MessageDialog::OK_Click() { Unload(); }

} // namespace kestrova
