// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A summary's field or a checksum result: a text box that, while it neither has
// the focus nor a selection, shows a text too long for it cut at the start with
// an ellipsis, so that the end of a name (its series number) stays in sight. The
// text itself is kept whole, for screen readers, selecting and copying. It is a
// read-only text (MakeReadOnlyText): screen readers read it and select in it, but
// cannot change it.
#pragma once

#include <QLineEdit>

namespace kestrova {

class ElidedField : public QLineEdit {
    Q_OBJECT
public:
    explicit ElidedField(QWidget* parent = nullptr);

    // The text as the field shows it while not in use.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextArea() const;
};

} // namespace kestrova
