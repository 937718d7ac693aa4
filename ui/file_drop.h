// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Files dropped on a task window: a local file dropped on a path box, or anywhere
// else on the window for its first box, is taken as if chosen with the box's
// magnifier. Anything else dropped, a folder too, is refused with a message. A
// read-only box takes no drop, nor does the window while its first box is read-only.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace kestrova {

inline constexpr const char* kDropOneLocalFileMessage =
    "Drop one file from a local disk, or choose it with the magnifying glass.";

class FileDrop : public QObject {
    Q_OBJECT
public:
    // `take` runs with the box and the dropped file's local path; `refuse` shows
    // the message for a drop that is not one local file.
    using Take = std::function<void(QLineEdit* box, const QString& path)>;
    using Refuse = std::function<void(const QString& message)>;

    // Takes drops on `window` (for `firstBox`) and on each of `boxes`.
    FileDrop(QWidget* window, QLineEdit* firstBox, std::initializer_list<QLineEdit*> boxes,
             Take take, Refuse refuse);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* const window_;
    QLineEdit* const firstBox_;
    Take take_;
    Refuse refuse_;
};

} // namespace kestrova
