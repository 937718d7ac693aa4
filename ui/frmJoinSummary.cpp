// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/frmJoinSummary.h"

#include "ui/hover_button.h"

#include <QLabel>
#include <QLineEdit>

namespace kestrova {

// Builds the dialog that shows a join's names and folder and offers to go on or cancel. Both click
// handlers close it with Unload; Join_Click then emits startJoin, which is how the opener learns
// of the choice.
frmJoinSummary::frmJoinSummary(QWidget* parent)
    : DialogWindow(parent, {0, 0, 5295, 3810}, {0, 0, 5310, 705}, "Join Summary",
                   {285, 165, 2835, 495}) {
    // control              name        left top   width height  text
    Label2 = NewHeading(    "Label2",  {225, 915},               "Input File Name:");
    // A heading is created before its field, because NewField takes the heading as an argument.
    Text1 = NewField(       "Text1",   {225, 1200, 4830, 285}, Label2);
    Label3 = NewHeading(    "Label3",  {225, 1635},              "Output File Name:");
    Text2 = NewField(       "Text2",   {225, 1920, 4830, 285}, Label3);
    Label4 = NewHeading(    "Label4",  {225, 2355},              "Output File Directory:");
    Text3 = NewField(       "Text3",   {225, 2640, 4830, 285}, Label4);

    // button image, place; caption, text, offset; highlight, design place; its caption
    HoverButton* Join = AddHoverButton({"Picture9", {2895, 3360}, "Label19", "Join...", {240, 45},
                                       "Picture3", {180, 3165}, "Label16"});
    HoverButton* Cancel = AddHoverButton({"Picture10", {4110, 3360}, "Label14", "Cancel", {210, 45},
                                         "Picture2", {1395, 3180}, "Label15"});
    // These members only point at parts the two hover buttons already hold, giving them names of
    // their own in the dialog.
    Picture9 = Join->picture;
    Label19 = Join->caption;
    Picture3 = Join->highlight;
    Label16 = Join->highlightCaption;
    Picture10 = Cancel->picture;
    Label14 = Cancel->caption;
    Picture2 = Cancel->highlight;
    Label15 = Cancel->highlightCaption;

    connect(Join, &HoverButton::clicked, this, &frmJoinSummary::Join_Click);
    connect(Cancel, &HoverButton::clicked, this, &frmJoinSummary::Cancel_Click);
}

void frmJoinSummary::Join_Click() {
    // Unload comes first because a directly connected slot runs inside the emit: the other way
    // round, the summary would stay open for the whole join.
    Unload();
    emit startJoin();
}

void frmJoinSummary::Cancel_Click() { Unload(); }

} // namespace kestrova
