// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The task window that compares two files by their byte-sum checksums: the user
// picks the two files, sees their sizes, and Start shows both checksums one
// under the other. The sums are computed off the window's thread, so that the
// window repaints and can be moved while large files are read.
#pragma once

#include "core/bytesum/byte_sum_run.h"
#include "ui/main_window.h"

#include <stop_token>

class QLineEdit;

namespace kestrova {

class CommonDialog;
class RunWorker;

class frmChecksum : public MainWindow {
    Q_OBJECT
public:
    frmChecksum();
    ~frmChecksum() override;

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
    QLabel* Label18;
    QLabel* Label17;
    QLabel* Label13;
    QLineEdit* splsize;
    QLabel* Label4;
    QLineEdit* splnum;
    ClickableLabel* Picture11;
    ClickableLabel* Label14;
    CommonDialog* opnsav;

    // True while Start's checksums are being computed.
    bool Summing() const;

signals:
    // Start's checksums and message have all been shown.
    void checksumShown();

private:
    void BrowseFirstFile_Click();
    void BrowseSecondFile_Click();
    void Start_Click();
    void ShowOutcome(const ChecksumOutcome& outcome);
    // While a checksum runs, its paths take no typing, drop or browse.
    void HoldPaths(bool held);
    // While the sums are read: a busy pointer over the window and Start drawn unavailable.
    void ShowReading(bool reading);

    RunWorker* worker_;
    std::stop_source stop_;
    bool startHadFocus_ = false;
};

} // namespace kestrova
