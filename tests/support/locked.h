// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Locks a file or a folder against every change for as long as the object lives:
// a locked file cannot be written, renamed or deleted; nothing can be created in
// or deleted from a locked folder. Root, who ignores permissions, gets the
// immutable flag; everyone else read-only permissions.
#pragma once

#include <string>

namespace kestrova::testing {

class Locked {
public:
    explicit Locked(std::string path);
    ~Locked();
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    // False when this system gave no way to lock the path; the test should skip.
    bool active() const { return active_; }

private:
    void apply(bool lock);

    std::string path_;
    bool asRoot_;
    bool active_ = false;
};

} // namespace kestrova::testing
