// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A folder on a small file system of the test's own (FUSE, served by a thread of
// the test), whose owner has a quota that is enforced only when a file is
// closed: writes past it are taken but not kept, and the close of a file that
// lost some fails with EDQUOT, as NFS reports a full quota. The file keeps only
// the bytes written before. Flat: files only, no folders or links. Needs root and
// /dev/fuse; elsewhere the object is inactive and the test should skip.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace kestrova::testing {

class QuotaDisk {
public:
    // Mounts the file system on `folder`, which must exist, with room for
    // `quotaBytes` bytes of file data.
    QuotaDisk(std::string folder, std::int64_t quotaBytes);
    ~QuotaDisk();
    QuotaDisk(const QuotaDisk&) = delete;
    QuotaDisk& operator=(const QuotaDisk&) = delete;

    bool active() const { return active_; }
    // Why it is inactive, for the skip message.
    const std::string& why() const { return why_; }

private:
    struct Node {
        std::string data;
        std::uint32_t mode = 0;
        std::int64_t modifiedNs = 0;
        bool lostWrites = false; // since the last close reported it
    };

    void serve();
    // Answers one request; false when it needs no answer.
    bool answer(const char* request, std::size_t length, std::string& reply);
    std::int64_t stored() const;

    std::string folder_;
    std::int64_t quota_;
    int device_ = -1;
    bool active_ = false;
    std::string why_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::uint64_t, Node> nodes_;       // by node id; the folder is 1
    std::map<std::string, std::uint64_t> names_; // the folder's entries
    std::uint64_t nextNode_ = 2;
    std::thread server_;
};

} // namespace kestrova::testing
