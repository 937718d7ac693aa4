// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The SHA-256 of bytes held in memory, in hex as a checksum file lists it.
#pragma once

#include "core/platform/digest.h"

#include <string>

namespace kestrova::testing {

inline std::string sha256(const std::string& bytes) {
    Digest digest;
    digest.Update(bytes.data(), bytes.size());
    return digest.Hex();
}

} // namespace kestrova::testing
