// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The summary shown before a split: the caller fills the six fields; "Split..."
// starts the split, "Cancel" closes the summary.
#pragma once

#include "ui/dialog_window.h"

class QLineEdit;

namespace kestrova {

class ClickableLabel;

class frmSplitSummary : public DialogWindow {
    Q_OBJECT
public:
    explicit frmSplitSummary(QWidget* parent = nullptr);

    QLabel* Label2;
    QLineEdit* Text1;
    QLabel* Label3;
    QLineEdit* Text2;
    QLabel* Label4;
    QLineEdit* Text3;
    QLabel* Label10;
    QLineEdit* Text4;
    QLabel* Label5;
    QLineEdit* Text5;
    QLabel* Label6;
    QLineEdit* Text6;
    ClickableLabel* Picture9;
    ClickableLabel* Label19;
    ClickableLabel* Picture3;
    ClickableLabel* Label16;
    ClickableLabel* Picture10;
    ClickableLabel* Label14;
    ClickableLabel* Picture2;
    ClickableLabel* Label15;

signals:
    // The user chose "Split...". The summary has closed already; a slot connected
    // here runs the split, and the summary's exec() returns only after that slot.
    void startSplit();

private:
    void Split_Click();
    void Cancel_Click();
};

} // namespace kestrova
