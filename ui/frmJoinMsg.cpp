#include "ui/frmJoinMsg.h"

#include <QLabel>

namespace kestrova {

frmJoinMsg::frmJoinMsg(QWidget* parent) : MessageDialog(parent) {}

void frmJoinMsg::ShowMessage(const QString& text, QWidget* parent) {
    frmJoinMsg dialog(parent);
    dialog.Label2->setText(text);
    dialog.exec();
}

} // namespace kestrova
