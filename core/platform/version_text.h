// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What both programs print under their name and version for --version: who holds
// the copyright, the licence, and that there is no warranty.
#pragma once

namespace kestrova {

inline constexpr const char* kCopyrightLines =
    "Copyright (C) 2026 The Kestrova developers\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

} // namespace kestrova
