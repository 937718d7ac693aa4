// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/frmJoin.h"

#include "core/copy/block_copy.h"
#include "core/platform/text_helpers.h"
#include "core/series/series_naming.h"
#include "ui/check_box.h"
#include "ui/clickable_label.h"
#include "ui/common_dialog.h"
#include "ui/file_choice.h"
#include "ui/file_drop.h"
#include "ui/frmJoinMsg.h"
#include "ui/frmJoinProg.h"
#include "ui/frmJoinSummary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <stdexcept>

namespace kestrova {

namespace {

// Collects what a join needs, checks it and leads on to the windows that confirm and run it.
// Choosing or dropping a split file also fills the save box, through Stem, when the path has an
// index. Start_Click turns down empty boxes and an unusable speed, then fills the summary and runs
// it; the summary's startJoin signal leads to Summary_StartJoin, which opens the progress window
// on the same controls.
QCheckBox* NewCheckBox(QWidget* container, const char* name, const Twips& place,
                       const QString& text, const QFont& font) {
    auto* box = new CheckBox(text, container);
    box->setObjectName(name);
    // Places are given in twips, as in the constructor's table, while Qt's geometry is in pixels.
    box->setGeometry(ToPixels(place));
    box->setFont(font);
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, QColor(kMainTextColour));
    box->setPalette(palette);
    return box;
}

// A split file's path less its index: the joined file's path as proposed; empty
// for a path without one.
QString Stem(const QString& splitPath) {
    return QString::fromStdString(ProposedJoinedPath(splitPath.toStdString()).value_or(""));
}

// An exception from fGetFileNameFromPath passes through to the caller, so Start_Click calls this
// inside its try block.
QString FileNameOf(const QString& path) {
    return QString::fromStdString(fGetFileNameFromPath(path.toStdString()));
}

} // namespace

frmJoin::frmJoin() : MainWindow(Kind::Task, "Join Files") {
    const QFont label = Verdana(8.25);
    const QFont path = Tahoma(8.25);
    const QFont start = Verdana(12, Bold);
    const auto NewClickableImage = NewImage<ClickableLabel>;

    // control                   in    name         left  top   width height  look
    Picture6 = NewStepBadge(     this, "Picture6",  {735,  2280, 720,  720},  "1", "Label5");
    Label11 = NewWhiteLabel(     this, "Label11",   {1545, 2310},             "Select a file to join...", label);
    openfile = NewInputBox(      this, "openfile",  {1560, 2520, 6510, 375},  path);
    Picture5 = NewClickableImage(this, "Picture5",  {8130, 2520, 360,  360},  "magnifier");
    Picture7 = NewStepBadge(     this, "Picture7",  {735,  3300, 720,  720},  "2", "Label6");
    Label12 = NewWhiteLabel(     this, "Label12",   {1545, 3360},             "Save to...", label);
    savefile = NewInputBox(      this, "savefile",  {1560, 3570, 6510, 375},  path);
    Picture8 = NewClickableImage(this, "Picture8",  {8130, 3585, 360,  360},  "magnifier");
    Picture9 = NewStepBadge(     this, "Picture9",  {735,  4335, 720,  720},  "3", "Label9");
    Check1 = NewCheckBox(        this, "Check1",    {1575, 4545, 3630, 360},  "Delete split files after join completed", label);
    Picture10 = NewStepBadge(    this, "Picture10", {735,  5370, 720,  720},  "4", "Label4");
    Label13 = NewWhiteLabel(     this, "Label13",   {1560, 5460},             "Speed...", label);
    Combo2 = NewDropDown(        this, "Combo2",    {1560, 5685, 870,  315},  {"1x", "2x", "3x", "4x", "5x"}, "1x", label);
    Picture11 = NewClickableImage(this, "Picture11", {4485, 6300, 720, 720},  "start-arrow");
    Label14 = NewWhiteLabel<ClickableLabel>(this, "Label14", {4560, 7065},    "Start", start);
    opnsav = new CommonDialog(this, "opnsav");

    connect(Picture5, &ClickableLabel::clicked, this, &frmJoin::BrowseFirstFile_Click);
    connect(Picture8, &ClickableLabel::clicked, this, &frmJoin::BrowseSaveTo_Click);
    connect(Picture11, &ClickableLabel::clicked, this, &frmJoin::Start_Click);
    connect(Label14, &ClickableLabel::clicked, this, &frmJoin::Start_Click);

    // Needs no member to hold it: FileDrop makes this window its QObject parent, which deletes it
    // along with the window.
    new FileDrop(this, openfile, {openfile, savefile}, [this](QLineEdit* box, const QString& dropped) {
        box->setText(dropped);
        // As the browse does: the joined file is proposed from the first split file.
        if (box == openfile && !Stem(dropped).isEmpty()) savefile->setText(Stem(dropped));
    }, [this](const QString& message) { ShowMessage(message); });

    openfile->setAccessibleName(Label11->text());
    Picture5->TakeKeyboard("Browse for the first split file");
    savefile->setAccessibleName(Label12->text());
    Picture8->TakeKeyboard("Browse for where to save the joined file");
    Combo2->setAccessibleName(NameFromCaption(Label13->text()));
    Picture11->TakeKeyboard(Label14->text());
    // Label14 is left out because its click runs the same Start_Click as Picture11, so the
    // keyboard needs one stop for both.
    SetKeyboardOrder({openfile, Picture5, savefile, Picture8, Check1, Combo2, Picture11});
}

// Overrides the base window's version, so messages raised here, the refusal of a drop among them,
// appear in the join's own message dialog with this window as parent.
void frmJoin::ShowMessage(const QString& text) { frmJoinMsg::ShowMessage(text, this); }

void frmJoin::BrowseFirstFile_Click() {
    opnsav->DialogTitle = "Kestrova! - Select file to join...";
    // The filter is a row of caption and pattern pairs parted by bars: the six parts here make
    // three choices, the last of which admits a split file with some other index.
    opnsav->Filter = "*.0000 Files | *.0000 | *.001 Files | *.001 | All Files | *.*";
    if (!ChooseFileToOpen(*opnsav, openfile)) return;
    // A path without an index proposes nothing: the Save-to box stays.
    if (!Stem(openfile->text()).isEmpty()) savefile->setText(Stem(openfile->text()));
}

void frmJoin::BrowseSaveTo_Click() {
    // The proposal comes from the split file's path, not from what the save box holds, so a name
    // typed there does not steer the dialog. With no index in that path the stem is empty, and the
    // dialog opens without a proposed name.
    ChooseSaveToPath(*opnsav, "Kestrova! - Save joined files as...", Stem(openfile->text()),
                     savefile);
}

void frmJoin::Start_Click() {
    // The checks run in order and each one returns, so the user sees one message at a time and the
    // summary is not built until all of them pass.
    if (openfile->text().isEmpty()) {
        ShowMessage("Enter the name of the file to join.");
        return;
    }
    if (savefile->text().isEmpty()) {
        ShowMessage("Enter the name of the file to save the joined file as.");
        return;
    }
    // A typed speed that the copy cannot use is refused here, not found by the copy.
    if (const auto why = SpeedRefusal(Combo2->currentText().toStdString())) {
        ShowMessage(QString::fromStdString(*why));
        return;
    }
    // Lives on the stack, which works because exec() below blocks until the summary is done. The
    // connection made below goes with it, so pressing Start again cannot run the join twice
    // through an old one.
    frmJoinSummary summary(this);
    try {
        summary.Text1->setText(FileNameOf(openfile->text()));
        summary.Text2->setText(FileNameOf(savefile->text()));
        summary.Text3->setText(QString::fromStdString(DirectoryPart(savefile->text().toStdString())));
    } catch (const std::exception&) {
        // Whichever path has no folder, the message names the first split file.
        ShowMessage("File '" + openfile->text() + "' not found or some unexpected error.");
        return;
    }
    // Whether the series exists is for the join itself to find out.
    connect(&summary, &frmJoinSummary::startJoin, this, &frmJoin::Summary_StartJoin);
    summary.exec();
}

void frmJoin::Summary_StartJoin() {
    // The braces fill JoinRunInputs by position. The first two are both QLineEdit pointers, so
    // swapping them would still compile but make the output path the one that is read. The parent
    // is this window and not the summary, which has closed by now.
    frmJoinProg progress(this, {openfile, savefile, Check1, Combo2});
    progress.exec();
}

} // namespace kestrova
