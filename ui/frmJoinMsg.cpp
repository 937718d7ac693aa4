// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/frmJoinMsg.h"

#include <QLabel>

namespace kestrova {

frmJoinMsg::frmJoinMsg(QWidget* parent) : MessageDialog(parent) {}

void frmJoinMsg::ShowMessage(const QString& text, QWidget* parent, MessageKind kind) {
    frmJoinMsg dialog(parent);
    dialog.SetMessage(text, kind);
    dialog.exec();
}

} // namespace kestrova
