#include "ui/frmSplit.h"

namespace kestrova {

frmSplit::frmSplit() : MainWindow(Kind::Task, "Split Files") {}

} // namespace kestrova
