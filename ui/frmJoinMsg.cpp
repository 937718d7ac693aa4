// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/frmJoinMsg.h"

#include <QLabel>

namespace kestrova {

frmJoinMsg::frmJoinMsg(QWidget* parent) : MessageDialog(parent) {}

void frmJoinMsg::ShowMessage(const QString& text, QWidget* parent) {
    frmJoinMsg dialog(parent);
    dialog.SetMessage(text);
    dialog.exec();
}

} // namespace kestrova
