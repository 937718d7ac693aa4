// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The progress window of a join: a second after it opens, it joins the series
// named in the join window, showing each split file on its bar.
#pragma once

#include "ui/progress_window.h"

class QCheckBox;
class QComboBox;

namespace kestrova {

// The join window's controls that the run reads when it starts (the first split
// file, the joined file, the delete option and the speed) and empties when it
// ends (the two path boxes).
struct JoinRunInputs {
    QLineEdit* openfile;
    QLineEdit* savefile;
    QCheckBox* Check1;
    QComboBox* Combo2;
};

class frmJoinProg : public ProgressWindow {
    Q_OBJECT
public:
    frmJoinProg(QWidget* parent, const JoinRunInputs& inputs);

protected:
    Run PrepareRun() override;
    void ShowTaskMessage(const QString& text, MessageKind kind) override;

private:
    const JoinRunInputs inputs_;
};

} // namespace kestrova
