// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/frmJoinProg.h"

#include "core/join/join_run.h"
#include "ui/frmJoinMsg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace kestrova {

// Supplies the progress window with the join to run: PrepareRun packs the controls' values into a
// call of RunJoin, and ShowTaskMessage shows messages through frmJoinMsg.
frmJoinProg::frmJoinProg(QWidget* parent, const JoinRunInputs& inputs)
    : ProgressWindow(parent, "Joining Progress...", 5040, inputs.openfile, inputs.savefile),
      inputs_(inputs) {}

ProgressWindow::Run frmJoinProg::PrepareRun() {
    // The captures copy the values out of the controls now, so the returned function touches no
    // widget when called, and emptying the boxes later does not affect it.
    return [firstSplitPath = inputs_.openfile->text().toStdString(),
            outputPath = inputs_.savefile->text().toStdString(),
            deleting = inputs_.Check1->isChecked(),
            bufferSize = SpeedBufferSize(inputs_.Combo2->currentText().toStdString())](
               RunHost& host) { RunJoin(firstSplitPath, outputPath, deleting, bufferSize, host); };
}

void frmJoinProg::ShowTaskMessage(const QString& text, MessageKind kind) {
    frmJoinMsg::ShowMessage(text, this, kind);
}

} // namespace kestrova
