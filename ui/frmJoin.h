// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The task window that joins a series of split files back into one file: the
// user names a split file of the series and the joined file, chooses whether the
// split files are deleted and the speed; Start shows the join summary, from
// which the join runs in the join progress window.
#pragma once

#include "ui/main_window.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kestrova {

class CommonDialog;

class frmJoin : public MainWindow {
    Q_OBJECT
public:
    frmJoin();

    QLabel* Picture6;
    QLabel* Label11;
    QLineEdit* openfile;
    ClickableLabel* Picture5;
    QLabel* Picture7;
    QLabel* Label12;
    QLineEdit* savefile;
    ClickableLabel* Picture8;
    QLabel* Picture9;
    QCheckBox* Check1;
    QLabel* Picture10;
    QLabel* Label13;
    QComboBox* Combo2;
    ClickableLabel* Picture11;
    ClickableLabel* Label14;
    CommonDialog* opnsav;

protected:
    void ShowMessage(const QString& text) override;

private:
    void BrowseFirstFile_Click();
    void BrowseSaveTo_Click();
    void Start_Click();
    void Summary_StartJoin();
};

} // namespace kestrova
