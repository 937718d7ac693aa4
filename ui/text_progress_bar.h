// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A progress bar that draws the text it was given over its fill, whatever the
// style of the desktop.
#pragma once

#include <QProgressBar>

namespace kestrova {

class TextProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TextProgressBar(QWidget* parent = nullptr);

    // Draws the fill at `fraction` (0 to 1) of the width, for progress between two
    // values; the value and the text stay as they are.
    void SetFill(double fraction);
    // Draws the fill at the value again.
    void ClearFill();
    // The part of the width that the fill takes.
    double Fill() const;
    // Before its first value, the format as it stands (empty at first), so that a
    // text can show on an empty bar.
    QString text() const override;

    // The share (0 to 1) of the whole run done, for screen readers, which read the
    // bar as a value from 0 to 100; it only grows. Nothing of it is drawn.
    void SetRunDone(double fraction);
    // That share as a percent, rounded down: 0 until the run reports.
    int PercentDone() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fill_ = -1; // below 0: the value's
    double runDone_ = 0;
};

} // namespace kestrova
