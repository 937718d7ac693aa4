// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A label whose text wraps at blanks and after the '/' of paths, so that a file's
// name stays whole on one line; only a name longer than a line is broken, where
// the line is full. The text itself is left as it is, for screen readers and tests.
#pragma once

#include <QLabel>
#include <QStringList>

class QFontMetrics;

namespace kestrova {

// `text` in lines no wider than `width` as `metrics` measures them, broken as the
// label above breaks it; a line break in the text always ends a line. Blanks at a
// break are dropped.
QStringList WrapLines(const QString& text, const QFontMetrics& metrics, int width);

class WrappedLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappedLabel(QWidget* parent = nullptr);

    // The lines as the label draws them at its present width.
    QStringList Lines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kestrova
