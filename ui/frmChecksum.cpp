#include "ui/frmChecksum.h"

namespace kestrova {

frmChecksum::frmChecksum() : MainWindow(Kind::Task, "Checksum") {}

} // namespace kestrova
