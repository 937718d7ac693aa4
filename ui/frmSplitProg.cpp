#include "ui/frmSplitProg.h"

#include "core/split_run.h"
#include "ui/frmSplitMsg.h"
#include "ui/split_plan_record.h"

#include <QComboBox>
#include <QLineEdit>

namespace kestrova {

frmSplitProg::frmSplitProg(QWidget* parent, const SplitRunInputs& inputs)
    : ProgressWindow(parent, "Splitting Progress...", 5010, inputs.openfile, inputs.savefile),
      inputs_(inputs) {}

void frmSplitProg::Run() {
    RunSplit(ApplicationSplitPlan, SpeedBufferSize(inputs_.Combo2->currentText().toStdString()), *this);
}

void frmSplitProg::ShowTaskMessage(const QString& text) { frmSplitMsg::ShowMessage(text, this); }

} // namespace kestrova
