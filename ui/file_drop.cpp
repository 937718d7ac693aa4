// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/file_drop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace kestrova {

// Routes files dropped on the window or its path boxes to the take and refuse callbacks. The
// constructor installs one event filter on them all, so eventFilter sees their drag events before
// they do, and returning true keeps an event from reaching the widget.
FileDrop::FileDrop(QWidget* window, QLineEdit* firstBox, std::initializer_list<QLineEdit*> boxes,
                   Take take, Refuse refuse)
    : QObject(window), window_(window), firstBox_(firstBox), take_(std::move(take)),
      refuse_(std::move(refuse)) {
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    for (QLineEdit* box : boxes) box->installEventFilter(this);
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    // Qt derives the drag enter and drag move events from QDropEvent, so one cast serves the three
    // types let through above.
    auto* drop = static_cast<QDropEvent*>(event);
    // Only dropped files are taken; a text box keeps its own handling of dropped text.
    if (!drop->mimeData()->hasUrls()) return false;
    QLineEdit* box = watched == window_ ? firstBox_ : qobject_cast<QLineEdit*>(watched);
    if (!box || box->isReadOnly()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    // Entering and moving only settle whether a drop is accepted; what the urls name is checked at
    // the drop itself.
    if (type != QEvent::Drop) return true;

    const QList<QUrl> urls = drop->mimeData()->urls();
    const bool oneFile = urls.size() == 1 && urls.front().isLocalFile() &&
                         !QFileInfo(urls.front().toLocalFile()).isDir();
    if (oneFile)
        take_(box, urls.front().toLocalFile());
    else
        refuse_(kDropOneLocalFileMessage);
    return true;
}

} // namespace kestrova
