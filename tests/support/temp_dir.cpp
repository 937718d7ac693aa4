// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace kestrova::testing {

TempDir::TempDir() {
    // mkdtemp writes the name it chose over the X's, so it needs a string of our own to change.
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrova-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored; // a folder left behind in /tmp is no reason to fail a test
    // A test may have taken away its folder's permissions, and without them remove_all could not
    // list or empty it.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::string bytes(n, '\0');
    // The standard fixes mt19937's output for a seed, so taking the low byte directly gives the
    // same bytes with every library.
    for (auto& b : bytes) b = static_cast<char>(gen() & 0xFF);
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One check covers the open too: writing to a stream that failed to open leaves it failed.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    // An empty file puts `all` in a failed state, but str() still returns "".
    all << in.rdbuf();
    return all.str();
}

void MakeSparseFile(const std::string& path, std::int64_t length) {
    // Emptied first, so that no older data stays and the whole length is a hole.
    WriteFile(path, "");
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(length));
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

std::set<std::string> ListFolder(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

} // namespace kestrova::testing
