// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The task window that splits a file: the source, the Save-to path, the size of
// one split file or their number, and the speed; Start plans the split and shows
// its summary, from which the split runs in the split progress window.
#pragma once

#include "core/split/split_planning.h"
#include "ui/main_window.h"

class QComboBox;
class QLineEdit;

namespace kestrova {

class ClickableTextBox;
class CommonDialog;

class frmSplit : public MainWindow {
    Q_OBJECT
public:
    frmSplit();

    QLabel* Picture6;
    QLabel* Picture7;
    QLabel* Picture9;
    QLabel* Picture10;
    QLabel* Label11;
    QLineEdit* openfile;
    ClickableLabel* Picture5;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label12;
    QLineEdit* savefile;
    ClickableLabel* Picture8;
    QLabel* Label13;
    ClickableTextBox* splsize;
    QComboBox* Combo1;
    QLabel* Label1_0; // "Label1(0)": element 0 of the array whose element 1 is the title
    QLabel* Label2_0; // "Label2(0)": element 0 of the array whose element 1 is the page title
    ClickableTextBox* splnum;
    QLabel* Label4;
    QComboBox* Combo2;
    ClickableLabel* Picture11;
    ClickableLabel* Label14;
    CommonDialog* opnsav;

private:
    void BrowseSource_Click();
    // A source dropped on the window: its size shown, Save-to proposed, as by the browse.
    void Source_Chosen();
    void BrowseSaveTo_Click();
    void splsize_Click();
    void splnum_Click();
    void Start_Click();
    void Summary_StartSplit();

    // The split mode is which of the two number boxes is unlocked (one that Tab
    // only opened for typing does not count until it is typed into).
    SplitMode Mode() const;
};

} // namespace kestrova
