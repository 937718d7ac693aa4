// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The summary shown before a join: the caller fills the three fields; "Join..."
// starts the join, "Cancel" closes the summary.
#pragma once

#include "ui/dialog_window.h"

class QLineEdit;

namespace kestrova {

class ClickableLabel;

class frmJoinSummary : public DialogWindow {
    Q_OBJECT
public:
    explicit frmJoinSummary(QWidget* parent = nullptr);

    QLabel* Label2;
    QLineEdit* Text1;
    QLabel* Label3;
    QLineEdit* Text2;
    QLabel* Label4;
    QLineEdit* Text3;
    ClickableLabel* Picture9;
    ClickableLabel* Label19;
    ClickableLabel* Picture3;
    ClickableLabel* Label16;
    ClickableLabel* Picture10;
    ClickableLabel* Label14;
    ClickableLabel* Picture2;
    ClickableLabel* Label15;

signals:
    // The user chose "Join...". The summary has closed already; a slot connected
    // here runs the join, and the summary's exec() returns only after that slot.
    void startJoin();

private:
    void Join_Click();
    void Cancel_Click();
};

} // namespace kestrova
