// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A fresh folder per test, removed afterwards, and helpers for files in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

namespace kestrova::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's path with a trailing "/".
    std::string path() const { return path_.string() + "/"; }
    std::string file(const std::string& name) const { return path() + name; }

private:
    std::filesystem::path path_;
};

// `n` pseudo-random bytes, the same for the same seed.
std::string RandomBytes(std::size_t n, std::uint32_t seed = 1);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// A file of `length` bytes that holds no data blocks (a hole): cheap at any size.
void MakeSparseFile(const std::string& path, std::int64_t length);
bool Exists(const std::string& path);
// The names in a folder, hidden ones included.
std::set<std::string> ListFolder(const std::string& folder);

} // namespace kestrova::testing
