// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/frmSplitSummary.h"

#include "ui/hover_button.h"

#include <QLabel>
#include <QLineEdit>

namespace kestrova {

// Shows six headed fields and asks whether to go ahead with the split. The fields get no values
// here; the caller fills them before exec(). Split_Click closes the dialog and then emits
// startSplit, while Cancel_Click only closes it, so that signal is the one sign of the user's
// choice.
frmSplitSummary::frmSplitSummary(QWidget* parent)
    : DialogWindow(parent, {0, 0, 5295, 5760}, {0, 0, 5310, 705}, "Split Summary",
                   {285, 165, 2835, 495}) {
    // control              name        left top   width height  text
    Label2 = NewHeading(    "Label2",  {225, 915},               "Input File Name:");
    Text1 = NewField(       "Text1",   {225, 1200, 4830, 285}, Label2);
    Label3 = NewHeading(    "Label3",  {225, 1635},              "Input File Size:");
    Text2 = NewField(       "Text2",   {225, 1920, 4830, 285}, Label3);
    Label4 = NewHeading(    "Label4",  {225, 2355},              "Output File Name:");
    Text3 = NewField(       "Text3",   {225, 2640, 4830, 285}, Label4);
    Label10 = NewHeading(   "Label10", {225, 3075},              "Output File Directory:");
    Text4 = NewField(       "Text4",   {225, 3375, 4830, 285}, Label10);
    Label5 = NewHeading(    "Label5",  {225, 3825},              "Output File Size:");
    Text5 = NewField(       "Text5",   {225, 4125, 4830, 315}, Label5);
    Label6 = NewHeading(    "Label6",  {225, 4590},              "No# of Output Files:");
    Text6 = NewField(       "Text6",   {225, 4890, 4830, 285}, Label6);

    // button image, place; caption, text, offset; highlight, design place; its caption
    HoverButton* Split = AddHoverButton({"Picture9", {2790, 5325}, "Label19", "Split...", {240, 45},
                                        "Picture3", {2760, 4485}, "Label16"});
    // The highlight's own place, {3975, 4500}, differs from the button's, {4005, 5325}. That does
    // not show, because HoverButton moves the highlight onto the picture each time before showing
    // it.
    HoverButton* Cancel = AddHoverButton({"Picture10", {4005, 5325}, "Label14", "Cancel", {210, 45},
                                         "Picture2", {3975, 4500}, "Label15"});
    Picture9 = Split->picture;
    Label19 = Split->caption;
    Picture3 = Split->highlight;
    Label16 = Split->highlightCaption;
    Picture10 = Cancel->picture;
    Label14 = Cancel->caption;
    Picture2 = Cancel->highlight;
    Label15 = Cancel->highlightCaption;

    connect(Split, &HoverButton::clicked, this, &frmSplitSummary::Split_Click);
    connect(Cancel, &HoverButton::clicked, this, &frmSplitSummary::Cancel_Click);
}

// Unloading first takes the summary off the screen before the progress window opens. The emit
// returns only when the connected split has finished, so this object must survive its own closing;
// frmSplit keeps it on the stack for that time.
void frmSplitSummary::Split_Click() {
    Unload();
    emit startSplit();
}

// Sends no signal, so the caller's exec() simply returns and no split runs.
void frmSplitSummary::Cancel_Click() { Unload(); }

} // namespace kestrova
