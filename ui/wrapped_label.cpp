// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/wrapped_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextBoundaryFinder>

namespace kestrova {

namespace {

QString WithoutTrailingBlanks(QString text) {
    while (text.endsWith(' ')) text.chop(1);
    return text;
}

// Where a line may end: after a run of blanks, and after a '/' between two
// characters of a path. A '/' that opens a path (after a quote, a blank or at the
// start) keeps its first folder with it.
QStringList Pieces(const QString& text) {
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool last = i + 1 == text.size();
        const QChar next = last ? QChar() : text[i + 1];
        bool breakAfter = false;
        if (c == ' ') {
            breakAfter = next != ' ';
        } else if (c == '/' && i > start && !last) {
            const QChar before = text[i - 1];
            breakAfter = before != ' ' && before != '\'' && before != '"' && before != '/' &&
                         next != ' ' && next != '/';
        }
        if (breakAfter || last) {
            pieces.append(text.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    return pieces;
}

// Moves from `piece` to `lines` the longest start, in whole characters, that fits
// `width` (one character at least, so that the text always goes on). A hyphen or
// an underscore in the second half of that start ends it instead, so that the
// words of the name stay whole where they can.
void BreakOffWhatFits(QString& piece, QStringList& lines, const QFontMetrics& metrics, int width) {
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, piece);
    qsizetype fits = characters.toNextBoundary();
    for (qsizetype next = characters.toNextBoundary(); next > 0 && next < piece.size();
         next = characters.toNextBoundary()) {
        if (metrics.horizontalAdvance(piece.left(next)) > width) break;
        fits = next;
    }
    for (qsizetype i = fits - 1; i > fits / 2; --i) {
        if (piece[i] == '-' || piece[i] == '_') {
            fits = i + 1;
            break;
        }
    }
    lines.append(piece.left(fits));
    piece.remove(0, fits);
}

} // namespace

QStringList WrapLines(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (const QString& paragraph : text.split('\n')) {
        QString line;
        for (QString piece : Pieces(paragraph)) {
            if (metrics.horizontalAdvance(WithoutTrailingBlanks(line + piece)) <= width) {
                line += piece;
                continue;
            }
            if (!line.isEmpty()) lines.append(WithoutTrailingBlanks(line));
            // A name longer than a line: broken, as nothing else would show it whole.
            while (metrics.horizontalAdvance(WithoutTrailingBlanks(piece)) > width)
                BreakOffWhatFits(piece, lines, metrics, width);
            line = piece;
        }
        lines.append(WithoutTrailingBlanks(line));
    }
    return lines;
}

WrappedLabel::WrappedLabel(QWidget* parent) : QLabel(parent) {}

QStringList WrappedLabel::Lines() const {
    return WrapLines(text(), fontMetrics(), contentsRect().width());
}

int WrappedLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics = fontMetrics();
    const auto count = WrapLines(text(), metrics, width - margins.left() - margins.right()).size();
    return static_cast<int>(count) * metrics.lineSpacing() + margins.top() + margins.bottom();
}

QSize WrappedLabel::sizeHint() const { return {width(), heightForWidth(width())}; }

void WrappedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const int spacing = fontMetrics().lineSpacing();
    QRect line(area.left(), area.top(), area.width(), spacing);
    for (const QString& text : Lines()) {
        style()->drawItemText(&painter, line, Qt::AlignLeft | Qt::AlignTop, palette(), isEnabled(),
                              text, foregroundRole());
        line.translate(0, spacing);
    }
}

} // namespace kestrova
