// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/maker_website.h"

#include <QDesktopServices>
#include <QUrl>

namespace kestrova {

// Derives the host name, the browser launch and the failure message from one address that a macro
// fixes at build time, so they cannot name different sites.
QString MakerWebAddress() { return QStringLiteral(KESTROVA_MAKER_WEB_ADDRESS); }

QString MakerHostName() { return QUrl(MakerWebAddress()).host(); }

bool OpenMakerWebsite() { return QDesktopServices::openUrl(QUrl(MakerWebAddress())); }

QString MakerWebsiteFailedMessage() {
    return QStringLiteral("No web browser could be started for %1.").arg(MakerHostName());
}

} // namespace kestrova
