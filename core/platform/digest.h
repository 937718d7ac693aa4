// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Message digests: SHA-256 and MD5 from OpenSSL's libcrypto, which uses the
// processor's hashing instructions where it has them, and CRC-32 from zlib.
// libcrypto is loaded when the first SHA-256 or MD5 digest is made; a system
// without it gets a std::runtime_error naming the library then, not a failure
// to start.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace kestrova {

class Digest {
public:
    enum class Kind { Sha256, Md5, Crc32 };

    explicit Digest(Kind kind = Kind::Sha256);
    Digest(Digest&&) noexcept;
    Digest& operator=(Digest&&) noexcept;
    ~Digest();

    void Update(const void* bytes, std::size_t n);
    // The digest of everything given so far, in lower-case hex. Ends the digest:
    // Update and Hex may not be called again.
    std::string Hex();

    // The number of hex digits of a digest of this kind.
    static std::size_t HexLength(Kind kind);
    // How messages name it: "SHA-256", "MD5", "CRC-32".
    static const char* Name(Kind kind);

private:
    struct Free {
        void operator()(EVP_MD_CTX* ctx) const;
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx_; // none for Crc32
    unsigned long crc_ = 0;
};

class File;

// Digests byte ranges of one file, in the order they are added, on a thread of its
// own, so that the caller can go on copying meanwhile.
class BackgroundDigest {
public:
    // Opens the file; throws FileError when it cannot.
    explicit BackgroundDigest(const std::string& path, Digest::Kind kind = Digest::Kind::Sha256);
    // Reads the file already open, through a descriptor of its own.
    explicit BackgroundDigest(const File& file, Digest::Kind kind = Digest::Kind::Sha256);
    // Stops at once when Finish was not called.
    ~BackgroundDigest();
    BackgroundDigest(const BackgroundDigest&) = delete;
    BackgroundDigest& operator=(const BackgroundDigest&) = delete;

    void Add(std::int64_t offset, std::int64_t length);
    // Ends the digest of the ranges added since the last EndPart (a part), and
    // starts a new one for the ranges added after.
    void EndPart();
    // Waits until every range added is digested and returns the digest in hex of
    // the ranges added after the last EndPart. Throws what the thread met (a
    // failed or short read).
    std::string Finish();
    // The same, returning the digest of each part ended by EndPart, in order.
    std::vector<std::string> FinishParts();

private:
    struct Range {
        std::int64_t offset;
        std::int64_t length;
        bool endsPart;
    };
    void work(std::stop_token stop);

    std::unique_ptr<File> file_;
    Digest::Kind kind_;
    Digest digest_;
    std::vector<std::string> parts_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Range> ranges_;
    bool finishing_ = false;
    std::exception_ptr failure_;
    std::jthread thread_; // last: it starts when everything above is ready
};

// Digests byte ranges of one file each on its own, on two threads at once, so
// that two split files are hashed while the caller copies the next: each range
// gets a ticket, and its digest is taken by that ticket.
class RangeDigests {
public:
    // Reads the file already open, through a descriptor of its own.
    RangeDigests(const File& file, Digest::Kind kind, int threads = 2);
    // Stops at once; ranges not yet digested are dropped.
    ~RangeDigests();
    RangeDigests(const RangeDigests&) = delete;
    RangeDigests& operator=(const RangeDigests&) = delete;

    // Queues the range and returns its ticket; waits first while a few ranges
    // are still waiting to be digested, so that the caller stays close behind.
    std::size_t Add(std::int64_t offset, std::int64_t length);
    // Queues a range from `offset` whose bytes are still being written, as Add
    // does: it is digested as Grow says they are there, close behind the
    // writing, and ends at the length Close gives it.
    std::size_t Open(std::int64_t offset);
    // The range of `ticket` has `length` bytes written so far.
    void Grow(std::size_t ticket, std::int64_t length);
    // The range of `ticket` is whole, of `length` bytes.
    void Close(std::size_t ticket, std::int64_t length);
    // Waits for the digest of the ticket, in hex, and forgets it. Throws what
    // reading the range met (a failed or short read).
    std::string Take(std::size_t ticket);

private:
    struct Job {
        std::int64_t offset;
        std::int64_t length; // written so far, when not yet closed
        bool closed = true;
        bool done = false;
        std::string hex;
        std::exception_ptr failure;
    };
    void work(std::stop_token stop);
    std::size_t queue(Job job);
    // Digests the job's bytes as they come; false when stopped.
    bool digestJob(Job& job, Digest& digest, const std::stop_token& stop);

    std::unique_ptr<File> file_;
    Digest::Kind kind_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Job> jobs_;      // jobs_[i] has ticket first_ + i
    std::size_t first_ = 0;     // the ticket of jobs_.front()
    std::size_t notDone_ = 0;   // jobs not yet digested
    std::size_t nextToStart_ = 0; // the ticket of the next job a thread takes
    std::vector<std::jthread> threads_; // last: they start when everything above is ready
};

// Why SHA-256 and MD5 digests cannot be made here (libcrypto cannot be loaded),
// naming the library; nothing when they can. Loads libcrypto: a run that needs
// digests asks first, and refuses before it writes anything.
std::optional<std::string> DigestsUnavailable();

// The digest of `length` bytes of the open file from `offset`, read without
// moving its offset. Throws FileError on a failed read, and when the file ends
// before `offset + length`.
std::string DigestOfRange(const File& file, std::int64_t offset, std::int64_t length,
                          Digest::Kind kind = Digest::Kind::Sha256);

} // namespace kestrova
