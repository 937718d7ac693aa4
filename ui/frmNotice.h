// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The legal notice, shown once by the main menu shortly after start.
#pragma once

#include "ui/dialog_window.h"

namespace kestrova {

class ClickableLabel;

class frmNotice : public DialogWindow {
    Q_OBJECT
public:
    explicit frmNotice(QWidget* parent = nullptr);

    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label5;
    ClickableLabel* Picture10;
    ClickableLabel* Label14;
    ClickableLabel* Picture2;
    ClickableLabel* Label4;

private:
    void OK_Click();
};

} // namespace kestrova
