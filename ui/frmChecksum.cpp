// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/frmChecksum.h"

#include "core/bytesum/byte_sum_run.h"
#include "ui/clickable_label.h"
#include "ui/common_dialog.h"
#include "ui/elided_field.h"
#include "ui/file_choice.h"
#include "ui/file_drop.h"
#include "ui/run_worker.h"

#include <QLineEdit>

#include <memory>

namespace kestrova {

frmChecksum::frmChecksum() : MainWindow(Kind::Task, "Checksum"), worker_(new RunWorker(this)) {
    const QFont label = Verdana(8.25);
    const QFont path = Tahoma(8.25);
    const QFont result = Verdana(8.25, Bold);
    const QFont start = Verdana(12, Bold);
    const auto NewClickableImage = NewImage<ClickableLabel>;

    // control                   in    name         left  top   width height  look
    Picture6 = NewStepBadge(     this, "Picture6",  {735,  2280, 720,  720},  "1", "Label5");
    Picture7 = NewStepBadge(     this, "Picture7",  {735,  3300, 720,  720},  "2", "Label6");
    Picture9 = NewStepBadge(     this, "Picture9",  {735,  4335, 720,  720},  "3", "Label9");
    Picture10 = NewStepBadge(    this, "Picture10", {735,  5370, 720,  720},  "4", "Label10");
    Label11 = NewWhiteLabel(     this, "Label11",   {1545, 2310},             "First File...", label);
    openfile = NewInputBox(      this, "openfile",  {1560, 2520, 6510, 375},  path);
    Picture5 = NewClickableImage(this, "Picture5",  {8130, 2520, 360,  360},  "magnifier");
    Label7 = NewWhiteLabel(      this, "Label7",    {1560, 2910},             "Size :", label);
    Label8 = NewWhiteLabel(      this, "Label8",    {2070, 2910, 1935, 255},  "0", label);
    Label12 = NewWhiteLabel(     this, "Label12",   {1545, 3360},             "Second File...", label);
    savefile = NewInputBox(      this, "savefile",  {1560, 3570, 6510, 375},  path);
    Picture8 = NewClickableImage(this, "Picture8",  {8130, 3585, 360,  360},  "magnifier");
    Label18 = NewWhiteLabel(     this, "Label18",   {1560, 3945},             "Size :", label);
    Label17 = NewWhiteLabel(     this, "Label17",   {2070, 3945, 1935, 255},  "0", label);
    Label13 = NewWhiteLabel(     this, "Label13",   {1545, 4395},             "First File Checksum...", label);
    splsize = NewInputBox<ElidedField>(this, "splsize", {1545, 4620, 2130, 375}, result);
    Label4 = NewWhiteLabel(      this, "Label4",    {1545, 5415},             "Second File Checksum...", label);
    splnum = NewInputBox<ElidedField>(this, "splnum", {1545, 5640, 2130, 375}, result);
    Picture11 = NewClickableImage(this, "Picture11", {4470, 6300, 720, 720},  "start-arrow");
    Label14 = NewWhiteLabel<ClickableLabel>(this, "Label14", {4545, 7065},    "Start", start);
    opnsav = new CommonDialog(this, "opnsav");

    // Dimmed with the arrow while the sums are read (ShowReading).
    QPalette dimmed = Label14->palette();
    dimmed.setColor(QPalette::Disabled, QPalette::WindowText, QColor(170, 190, 235));
    Label14->setPalette(dimmed);

    ShowFileSize(openfile, Label8);
    ShowFileSize(savefile, Label17);

    connect(Picture5, &ClickableLabel::clicked, this, &frmChecksum::BrowseFirstFile_Click);
    connect(Picture8, &ClickableLabel::clicked, this, &frmChecksum::BrowseSecondFile_Click);
    connect(Picture11, &ClickableLabel::clicked, this, &frmChecksum::Start_Click);
    connect(Label14, &ClickableLabel::clicked, this, &frmChecksum::Start_Click);

    new FileDrop(this, openfile, {openfile, savefile}, [this](QLineEdit* box, const QString& dropped) {
        box->setText(dropped);
        ShowFileSize(box, box == openfile ? Label8 : Label17);
    }, [this](const QString& message) { ShowMessage(message); });
    ShowSizeOfTypedPath(openfile, Label8);
    ShowSizeOfTypedPath(savefile, Label17);

    openfile->setAccessibleName(Label11->text());
    Picture5->TakeKeyboard("Browse for the first file");
    savefile->setAccessibleName(Label12->text());
    Picture8->TakeKeyboard("Browse for the second file");
    MakeReadOnlyText(splsize, Label13);
    MakeReadOnlyText(splnum, Label4);
    Picture11->TakeKeyboard(Label14->text());
    SetKeyboardOrder({openfile, Picture5, savefile, Picture8, Picture11});
}

void frmChecksum::BrowseFirstFile_Click() {
    // The paths being summed stay as they are until their sums are shown.
    if (Summing()) return;
    ChooseFileShowingSize(*opnsav, "Kestrova! - First File Checksum...", openfile, Label8);
}

void frmChecksum::BrowseSecondFile_Click() {
    if (Summing()) return;
    ChooseFileShowingSize(*opnsav, "Kestrova! - Second File Checksum...", savefile, Label17);
}

// The worker, a child, waits for the sums when it is deleted after this: they are
// given up first, so that closing the window does not wait for a large file.
frmChecksum::~frmChecksum() { stop_.request_stop(); }

bool frmChecksum::Summing() const { return worker_->Running(); }

void frmChecksum::Start_Click() {
    // A Start while the sums are being computed is not taken.
    if (worker_->Running()) return;
    auto outcome = std::make_shared<ChecksumOutcome>();
    const QString first = openfile->text(), second = savefile->text();
    HoldPaths(true);
    worker_->Start(
        [outcome, first = first.toStdString(), second = second.toStdString(),
         stop = stop_.get_token()] { *outcome = RunChecksum(first, second, stop); },
        [this, outcome, first, second] {
            HoldPaths(false);
            ShowReading(false);
            // The sums are shown beside the paths they were computed from, whatever
            // the program put into the boxes meanwhile.
            if (openfile->text() != first) openfile->setText(first);
            if (savefile->text() != second) savefile->setText(second);
            ShowOutcome(*outcome);
        });
    ShowReading(true);
}

void frmChecksum::HoldPaths(bool held) {
    // Read-only boxes look as they are and refuse drops; the glasses ask Summing().
    openfile->setReadOnly(held);
    savefile->setReadOnly(held);
}

void frmChecksum::ShowReading(bool reading) {
    if (reading) {
        // Disabled, Start loses the focus; it gets it back when it can be pressed again.
        startHadFocus_ = Picture11->hasFocus();
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
    Picture11->setEnabled(!reading);
    Label14->setEnabled(!reading);
    if (!reading && startHadFocus_) Picture11->setFocus();
}

void frmChecksum::ShowOutcome(const ChecksumOutcome& outcome) {
    if (outcome.FirstText) splsize->setText(QString::fromStdString(*outcome.FirstText));
    if (outcome.SecondText) splnum->setText(QString::fromStdString(*outcome.SecondText));
    if (outcome.MessageText) ShowMessage(QString::fromStdString(*outcome.MessageText));
    emit checksumShown();
}

} // namespace kestrova
