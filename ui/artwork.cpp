// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

// The resources live in a static library: the linker keeps them only when
// something calls their initialiser, which must sit outside any namespace.
static void LoadArtworkResources() { Q_INIT_RESOURCE(artwork); }

namespace kestrova {

namespace {

QString ArtworkPath(const char* name) { return QStringLiteral(":/artwork/%1.svg").arg(name); }

void EnsureLoaded() {
    static const bool loaded = (LoadArtworkResources(), true);
    (void)loaded;
}

} // namespace

QPixmap Artwork(const char* name, QSize size) {
    EnsureLoaded();
    QSvgRenderer renderer(ArtworkPath(name));
    if (!renderer.isValid() || size.isEmpty()) return {};
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(Artwork("kestrova", {side, side}));
    return icon;
}

} // namespace kestrova
