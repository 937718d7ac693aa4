// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The progress window of a split: a second after it opens, it splits the source
// of the application's split plan, showing each file on its bar.
#pragma once

#include "ui/progress_window.h"

class QComboBox;

namespace kestrova {

// The split window's controls that the run reads when it starts (the speed) and
// empties when it ends (the two path boxes).
struct SplitRunInputs {
    QLineEdit* openfile;
    QLineEdit* savefile;
    QComboBox* Combo2;
};

class frmSplitProg : public ProgressWindow {
    Q_OBJECT
public:
    frmSplitProg(QWidget* parent, const SplitRunInputs& inputs);

protected:
    Run PrepareRun() override;
    void ShowTaskMessage(const QString& text, MessageKind kind) override;

private:
    const SplitRunInputs inputs_;
};

} // namespace kestrova
