// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The main menu: opens the split, join and checksum windows, hiding itself while
// one is open, and shows the legal notice once, shortly after start.
#pragma once

#include "ui/main_window.h"

class QTimer;

namespace kestrova {

class frmStart : public MainWindow {
    Q_OBJECT
public:
    frmStart();

    ClickableLabel* Picture5;
    ClickableLabel* Label5;
    ClickableLabel* Picture6;
    ClickableLabel* Label6;
    ClickableLabel* Picture7;
    ClickableLabel* Label4;
    ClickableLabel* Picture10;
    ClickableLabel* Label7;
    QLabel* Picture9;
    QWidget* Picture8;
    ClickableLabel* Label8;
    QTimer* Timer1;

private:
    void SplitFiles_Click();
    void JoinFiles_Click();
    void Checksum_Click();
    void Exit_Click();
    void Timer1_Timer();
    void TaskWindow_Unload();

    void OpenTaskWindow(MainWindow* window);
};

} // namespace kestrova
