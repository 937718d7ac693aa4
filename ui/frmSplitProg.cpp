// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/frmSplitProg.h"

#include "core/split/split_run.h"
#include "ui/frmSplitMsg.h"
#include "ui/split_plan_record.h"

#include <QComboBox>
#include <QLineEdit>

namespace kestrova {

// Supplies ProgressWindow with what is particular to a split: the job to run and the dialog for
// its messages.
frmSplitProg::frmSplitProg(QWidget* parent, const SplitRunInputs& inputs)
    : ProgressWindow(parent, "Splitting Progress...", 5010, inputs.openfile, inputs.savefile),
      inputs_(inputs) {}

ProgressWindow::Run frmSplitProg::PrepareRun() {
    const std::int32_t bufferSize = SpeedBufferSize(inputs_.Combo2->currentText().toStdString());
    // The plan and the buffer size are captured by value, so the job touches no controls and later
    // changes to ApplicationSplitPlan do not reach it.
    return [plan = ApplicationSplitPlan, bufferSize](RunHost& host) {
        RunSplit(plan, bufferSize, host);
    };
}

void frmSplitProg::ShowTaskMessage(const QString& text, MessageKind kind) {
    frmSplitMsg::ShowMessage(text, this, kind);
}

} // namespace kestrova
