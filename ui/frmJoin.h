// The task window that joins a series of split files back into one file.
#pragma once

#include "ui/main_window.h"

namespace kestrova {

class frmJoin : public MainWindow {
    Q_OBJECT
public:
    frmJoin();

protected:
    void ShowMessage(const QString& text) override;
};

} // namespace kestrova
