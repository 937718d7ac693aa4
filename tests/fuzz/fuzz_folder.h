// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A folder of this fuzzing process's own, made once, for the files an input asks
// for, and removed when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

inline const std::string& FuzzFolder() {
    static const struct Folder {
        std::string path = (std::filesystem::temp_directory_path() / "kestrova-fuzz-XXXXXX").string();
        Folder() {
            if (!::mkdtemp(path.data())) std::abort();
            path += "/";
        }
        ~Folder() {
            std::error_code ignored; // a folder left in the temporary area harms nothing
            std::filesystem::remove_all(path, ignored);
        }
    } folder;
    return folder.path;
}
