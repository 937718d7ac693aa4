// The task window that compares two files by their byte-sum checksums.
#pragma once

#include "ui/main_window.h"

namespace kestrova {

class frmChecksum : public MainWindow {
    Q_OBJECT
public:
    frmChecksum();
};

} // namespace kestrova
