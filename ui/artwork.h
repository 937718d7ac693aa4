// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's pictures, drawn from the SVG files bundled with it.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace kestrova {

// The picture `name` (an SVG file of assets/, without ".svg") drawn to fill `size`
// pixels, sharp on screens that scale. An unknown name gives an empty pixmap.
QPixmap Artwork(const char* name, QSize size);

// The program's icon, a magic wand with stars.
QIcon ProgramIcon();

} // namespace kestrova
