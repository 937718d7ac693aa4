// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The message dialog of the split window, the split run and the checksum.
#pragma once

#include "ui/message_dialog.h"

namespace kestrova {

class frmSplitMsg : public MessageDialog {
    Q_OBJECT
public:
    explicit frmSplitMsg(QWidget* parent = nullptr);

    // Shows the text in a fresh dialog, modally over `parent`'s window, and returns
    // when the user has closed it. Screen readers are told of a refusal or a
    // failure as of an alert.
    static void ShowMessage(const QString& text, QWidget* parent = nullptr,
                            MessageKind kind = MessageKind::Alert);
};

} // namespace kestrova
