#include "ui/frmJoinProg.h"

#include "core/join_run.h"
#include "ui/frmJoinMsg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace kestrova {

frmJoinProg::frmJoinProg(QWidget* parent, const JoinRunInputs& inputs)
    : ProgressWindow(parent, "Joining Progress...", 5040, inputs.openfile, inputs.savefile),
      inputs_(inputs) {}

void frmJoinProg::Run() {
    RunJoin(inputs_.openfile->text().toStdString(), inputs_.savefile->text().toStdString(),
            inputs_.Check1->isChecked(),
            SpeedBufferSize(inputs_.Combo2->currentText().toStdString()), *this);
}

void frmJoinProg::ShowTaskMessage(const QString& text) { frmJoinMsg::ShowMessage(text, this); }

} // namespace kestrova
