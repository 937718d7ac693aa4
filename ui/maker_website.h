// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The maker's web address, the program's one setting, and opening it.
#pragma once

#include <QString>

namespace kestrova {

// The full address of the maker's home page, fixed when the program is built.
QString MakerWebAddress();

// The address's host name, as the web links show it: "www.harnwick.example".
QString MakerHostName();

// Hands the address to the desktop's web browser and returns at once, without
// waiting for the browser. False when no browser could be started.
bool OpenMakerWebsite();

// The message shown when OpenMakerWebsite fails.
QString MakerWebsiteFailedMessage();

} // namespace kestrova
