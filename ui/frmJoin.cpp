#include "ui/frmJoin.h"

#include "ui/frmJoinMsg.h"

namespace kestrova {

frmJoin::frmJoin() : MainWindow(Kind::Task, "Join Files") {}

void frmJoin::ShowMessage(const QString& text) { frmJoinMsg::ShowMessage(text, this); }

} // namespace kestrova
