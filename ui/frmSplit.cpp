// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/frmSplit.h"

#include "core/copy/block_copy.h"

#include "ui/clickable_label.h"
#include "ui/clickable_text_box.h"
#include "ui/common_dialog.h"
#include "ui/file_choice.h"
#include "ui/file_drop.h"
#include "ui/frmSplitProg.h"
#include "ui/frmSplitSummary.h"
#include "ui/split_plan_record.h"

#include <QComboBox>
#include <QLineEdit>

#include <array>

namespace kestrova {

// Gathers the settings of a split and takes them through planning, a summary and the run.
// Start_Click passes the boxes' texts to PlanSplit together with ApplicationSplitPlan, the same
// record that frmSplitProg later runs from, so planning has to succeed before the summary opens.
// The summary's startSplit signal leads to Summary_StartSplit, which opens the progress window
// while the summary's exec() is still on the stack. The two number boxes exclude each other:
// choosing one empties and locks the other, and Mode() reads the choice back.
frmSplit::frmSplit() : MainWindow(Kind::Task, "Split Files") {
    const QFont label = Verdana(8.25);
    const QFont path = Tahoma(8.25);
    const QFont number = Verdana(8.25, Bold);
    const QFont start = Verdana(12, Bold);
    const QStringList units{"KB", "MB", "GB"};
    const QStringList speeds{"1x", "2x", "3x", "4x", "5x"};
    const auto NewButton = NewImage<ClickableLabel>;
    // These two names are function pointers, and default arguments do not work through a pointer,
    // so each call has to spell out every argument, such as the 7 and 3 at the end of the number
    // boxes.
    const auto NewNumberBox = NewInputBox<ClickableTextBox>;

    // control                in    name         left  top   width height  look
    Picture6 = NewStepBadge(  this, "Picture6",  {735,  2280, 720,  720},  "1");
    Picture7 = NewStepBadge(  this, "Picture7",  {735,  3300, 720,  720},  "2");
    Picture9 = NewStepBadge(  this, "Picture9",  {735,  4335, 720,  720},  "3");
    Picture10 = NewStepBadge( this, "Picture10", {735,  5370, 720,  720},  "4");
    Label11 = NewWhiteLabel(  this, "Label11",   {1545, 2310}, "Select a file to split...", label);
    openfile = NewInputBox(   this, "openfile",  {1560, 2520, 6510, 375},  path);
    Picture5 = NewButton(     this, "Picture5",  {8130, 2520, 360,  360},  "magnifier");
    Label7 = NewWhiteLabel(   this, "Label7",    {1560, 2910},             "Size :", label);
    Label8 = NewWhiteLabel(   this, "Label8",    {2070, 2910, 1935, 255},  "0", label);
    Label12 = NewWhiteLabel(  this, "Label12",   {1545, 3360},             "Save to...", label);
    savefile = NewInputBox(   this, "savefile",  {1560, 3570, 6510, 375},  path);
    Picture8 = NewButton(     this, "Picture8",  {8130, 3585, 360,  360},  "magnifier");
    Label13 = NewWhiteLabel(  this, "Label13",   {1545, 4395},             "Split by Size...", label);
    splsize = NewNumberBox(   this, "splsize",   {1560, 4635, 1050, 315},  number, 7);
    Combo1 = NewDropDown(     this, "Combo1",    {2625, 4635, 675,  315},  units, "KB", label);
    Label1_0 = NewWhiteLabel( this, "Label1(0)", {3585, 4710},             "or", label);
    Label2_0 = NewWhiteLabel( this, "Label2(0)", {4155, 4395},             "No# of pieces...", label);
    splnum = NewNumberBox(    this, "splnum",    {4155, 4635, 1185, 315},  number, 3);
    Label4 = NewWhiteLabel(   this, "Label4",    {1560, 5460},             "Speed:", label);
    Combo2 = NewDropDown(     this, "Combo2",    {1560, 5685, 870,  315},  speeds, "1x", label);
    Picture11 = NewButton(    this, "Picture11", {4470, 6300, 720,  720},  "start-arrow");
    Label14 = NewWhiteLabel<ClickableLabel>(this, "Label14", {4545, 7065}, "Start", start);
    opnsav = new CommonDialog(this, "opnsav");

    ShowFileSize(openfile, Label8);
    Label2_0->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    connect(Picture5, &ClickableLabel::clicked, this, &frmSplit::BrowseSource_Click);
    connect(Picture8, &ClickableLabel::clicked, this, &frmSplit::BrowseSaveTo_Click);
    connect(splsize, &ClickableTextBox::clicked, this, &frmSplit::splsize_Click);
    connect(splnum, &ClickableTextBox::clicked, this, &frmSplit::splnum_Click);
    connect(Picture11, &ClickableLabel::clicked, this, &frmSplit::Start_Click);
    connect(Label14, &ClickableLabel::clicked, this, &frmSplit::Start_Click);

    // The window opens in the state that splsize_Click leaves behind: the size box open, the count
    // box locked. With both unlocked, a user could fill in two answers to the same question.
    splnum->setReadOnly(true);

    // A path dropped for openfile also replaces the Save-to path, through Source_Chosen; one
    // dropped for savefile changes that box alone. The box has its new text before Source_Chosen
    // runs, since that method reads the path from openfile.
    new FileDrop(this, openfile, {openfile, savefile}, [this](QLineEdit* box, const QString& dropped) {
        box->setText(dropped);
        if (box == openfile) Source_Chosen();
    }, [this](const QString& message) { ShowMessage(message); });
    ShowSizeOfTypedPath(openfile, Label8);

    openfile->setAccessibleName(Label11->text());
    Picture5->TakeKeyboard("Browse for the file to split");
    savefile->setAccessibleName(Label12->text());
    Picture8->TakeKeyboard("Browse for where to save the split files");
    splsize->setAccessibleName(Label13->text());
    Combo1->setAccessibleName("Unit of the split size");
    splnum->setAccessibleName(Label2_0->text());
    Combo2->setAccessibleName(NameFromCaption(Label4->text()));
    Picture11->TakeKeyboard(Label14->text());
    // Label14 is left out because it starts the same action as Picture11, and a second Tab stop
    // for it would be redundant. The call comes after all the controls exist, since it links them
    // in pairs.
    SetKeyboardOrder({openfile, Picture5, savefile, Picture8, splsize, Combo1, splnum, Combo2,
                      Picture11});
}

// The source path is proposed as the Save-to path only when the chooser reports success; otherwise
// savefile keeps its text. A successful choice overwrites whatever was typed there before.
void frmSplit::BrowseSource_Click() {
    if (ChooseFileShowingSize(*opnsav, "Kestrova! - Select file to split...", openfile, Label8))
        savefile->setText(openfile->text());
}

void frmSplit::Source_Chosen() {
    ShowFileSize(openfile, Label8);
    savefile->setText(openfile->text());
}

void frmSplit::BrowseSaveTo_Click() {
    ChooseSaveToPath(*opnsav, "Kestrova! - Save splitted files as...", openfile->text(), savefile);
}

// Clears and locks the other box but leaves this one's text alone, so a second click does not lose
// a typed size. Example: with 10 in splsize, a click on splnum empties and locks splsize; a click
// back on splsize then empties splnum, and the 10 has to be typed again.
void frmSplit::splsize_Click() {
    splnum->clear();
    splnum->setReadOnly(true);
    splsize->setReadOnly(false);
}

void frmSplit::splnum_Click() {
    splsize->clear();
    splsize->setReadOnly(true);
    splnum->setReadOnly(false);
}

// Both refusals return before the summary opens and before the number boxes are reset, so the user
// can correct the entries and press Start again.
void frmSplit::Start_Click() {
    const PlanOutcome outcome =
        PlanSplit({openfile->text().toStdString(), savefile->text().toStdString(), Mode(),
                   splsize->text().toStdString(), Combo1->currentText().toStdString(),
                   splnum->text().toStdString()},
                  ApplicationSplitPlan);
    if (!outcome.ok()) {
        ShowMessage(QString::fromStdString(outcome.Message));
        return;
    }
    // A typed speed that the copy cannot use is refused here, not found by the copy.
    if (const auto why = SpeedRefusal(Combo2->currentText().toStdString())) {
        ShowMessage(QString::fromStdString(*why));
        return;
    }

    frmSplitSummary summary(this);
    // The order here must match outcome.Summary: index 0 goes to Text1, the input file name, and
    // index 5 to Text6, the number of output files. The loop relies on the summary holding at
    // least six entries.
    const std::array<QLineEdit*, 6> fields = {summary.Text1, summary.Text2, summary.Text3,
                                              summary.Text4, summary.Text5, summary.Text6};
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i]->setText(QString::fromStdString(outcome.Summary[i]));
    // Both objects live on the same thread, so the slot runs directly inside the emit. When exec()
    // returns, the user has either cancelled or the progress window has already closed.
    connect(&summary, &frmSplitSummary::startSplit, this, &frmSplit::Summary_StartSplit);
    summary.exec();

    // Goes back to splitting by size, whichever mode was used and also after a cancel.
    // splsize_Click empties only splnum, so splsize needs its own clear().
    splsize_Click();
    splsize->setFocus();
    splsize->clear();
    // "0" after a split, which empties the paths; the source's size after a cancel.
    ShowFileSize(openfile, Label8);
}

// The progress window gets this window as its parent, not the summary, which has closed by now. It
// receives pointers to the controls themselves, so they must outlive exec(); as members of this
// window they do.
void frmSplit::Summary_StartSplit() {
    frmSplitProg progress(this, {openfile, savefile, Combo2});
    progress.exec();
}

// There is no third answer: whenever splsize does not count as chosen the mode is ByCount, even if
// splnum is empty, and PlanSplit then receives the empty text.
SplitMode frmSplit::Mode() const {
    return splsize->IsChosen() ? SplitMode::BySize : SplitMode::ByCount;
}

} // namespace kestrova
