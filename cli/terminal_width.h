// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The width of the terminal that a progress line is drawn on.
#pragma once

#include <cstddef>

namespace kestrova {

// The columns of the terminal open on `fd`, read anew at each call so that a
// resized window is followed; 0 when `fd` is no terminal or its width is unknown.
std::size_t TerminalColumns(int fd);

} // namespace kestrova
