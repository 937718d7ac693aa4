// The task window that splits a file into numbered split files.
#pragma once

#include "ui/main_window.h"

namespace kestrova {

class frmSplit : public MainWindow {
    Q_OBJECT
public:
    frmSplit();
};

} // namespace kestrova
