// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/frmSplitMsg.h"

#include <QLabel>

namespace kestrova {

frmSplitMsg::frmSplitMsg(QWidget* parent) : MessageDialog(parent) {}

void frmSplitMsg::ShowMessage(const QString& text, QWidget* parent, MessageKind kind) {
    frmSplitMsg dialog(parent);
    dialog.SetMessage(text, kind);
    dialog.exec();
}

} // namespace kestrova
