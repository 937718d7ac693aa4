// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/digest.h"

#include "core/platform/file_io.h"
#include "core/platform/page_buffer.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <zlib.h>

#include <cerrno>
#include <stdexcept>

namespace kestrova {

namespace {

// libcrypto is loaded the first time a digest needs it, not when the program
// starts: loading and binding it costs every start about a millisecond, and the
// byte-sum checksum, which starts most often and for the shortest work, never
// uses it. The package depends on it all the same.
struct Crypto {
    EVP_MD_CTX* (*ctxNew)();
    void (*ctxFree)(EVP_MD_CTX*);
    const EVP_MD* (*sha256)();
    const EVP_MD* (*md5)();
    int (*init)(EVP_MD_CTX*, const EVP_MD*, ENGINE*);
    int (*update)(EVP_MD_CTX*, const void*, size_t);
    int (*final)(EVP_MD_CTX*, unsigned char*, unsigned int*);
};

#define KESTROVA_TEXT(x) #x
#define KESTROVA_NAME(major) "libcrypto.so." KESTROVA_TEXT(major)
constexpr const char* kCryptoLibrary = KESTROVA_NAME(OPENSSL_VERSION_MAJOR);

template <typename Function> void bind(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function)
        throw std::runtime_error(std::string("cannot use ") + kCryptoLibrary + " (OpenSSL), needed for SHA-256 and MD5: " +
                                 name + " is missing");
}

Crypto load() {
    // Never closed: the digests use it until the program ends.
    void* library = ::dlopen(kCryptoLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        throw std::runtime_error(std::string("cannot load ") + kCryptoLibrary +
                                 " (OpenSSL), needed for SHA-256 and MD5: " + (why ? why : "not found") +
                                 ". Install OpenSSL's library (libssl3).");
    }
    Crypto c{};
    bind(library, c.ctxNew, "EVP_MD_CTX_new");
    bind(library, c.ctxFree, "EVP_MD_CTX_free");
    bind(library, c.sha256, "EVP_sha256");
    bind(library, c.md5, "EVP_md5");
    bind(library, c.init, "EVP_DigestInit_ex");
    bind(library, c.update, "EVP_DigestUpdate");
    bind(library, c.final, "EVP_DigestFinal_ex");
    return c;
}

// Loaded once, by whichever thread first needs it; a failed load is tried again
// next time (and fails again, with its message).
const Crypto& crypto() {
    static const Crypto loaded = load();
    return loaded;
}

const EVP_MD* algorithm(Digest::Kind kind) { return kind == Digest::Kind::Md5 ? crypto().md5() : crypto().sha256(); }

} // namespace

std::optional<std::string> DigestsUnavailable() {
    try {
        crypto();
        return std::nullopt;
    } catch (const std::runtime_error& e) {
        return std::string(e.what());
    }
}

// A context exists only once libcrypto is loaded.
void Digest::Free::operator()(EVP_MD_CTX* ctx) const { crypto().ctxFree(ctx); }

Digest::Digest(Kind kind) {
    if (kind == Kind::Crc32) {
        crc_ = crc32_z(0, nullptr, 0);
        return;
    }
    ctx_.reset(crypto().ctxNew());
    if (!ctx_ || crypto().init(ctx_.get(), algorithm(kind), nullptr) != 1)
        throw std::runtime_error("cannot start a digest");
}

Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;
Digest::~Digest() = default;

void Digest::Update(const void* bytes, std::size_t n) {
    if (!ctx_) {
        crc_ = crc32_z(crc_, static_cast<const Bytef*>(bytes), n);
        return;
    }
    if (crypto().update(ctx_.get(), bytes, n) != 1) throw std::runtime_error("cannot compute a digest");
}

std::string Digest::Hex() {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ctx_) {
        // Big-endian, as CRC-32 values are written.
        for (int shift = 24; shift >= 0; shift -= 8) value[length++] = static_cast<unsigned char>(crc_ >> shift);
    } else if (crypto().final(ctx_.get(), value, &length) != 1) {
        throw std::runtime_error("cannot compute a digest");
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[value[i] >> 4];
        hex += digits[value[i] & 15];
    }
    return hex;
}

std::size_t Digest::HexLength(Kind kind) { return kind == Kind::Md5 ? 32 : kind == Kind::Crc32 ? 8 : 64; }

const char* Digest::Name(Kind kind) { return kind == Kind::Md5 ? "MD5" : kind == Kind::Crc32 ? "CRC-32" : "SHA-256"; }

namespace {

// Large enough that the digest, not the reads, sets the pace; small enough that
// the bytes read are still in the processor's cache when the digest takes them.
constexpr std::size_t kDigestBlock = 256 << 10;

// Feeds `length` bytes of the file from `offset` to the digest; false when `stop`
// came first.
bool digestRange(const File& file, std::int64_t offset, std::int64_t length, Digest& digest,
                 const std::stop_token& stop = {}) {
    PageBuffer block;
    if (length > 0) block = PageBuffer(kDigestBlock);
    while (length > 0) {
        if (stop.stop_requested()) return false;
        const auto want = static_cast<std::size_t>(
            length < static_cast<std::int64_t>(kDigestBlock) ? length : static_cast<std::int64_t>(kDigestBlock));
        const std::size_t got = file.ReadAt(block.data(), want, offset);
        if (got != want) throw FileError("read all of", file.path(), EIO);
        digest.Update(block.data(), got);
        offset += static_cast<std::int64_t>(got);
        length -= static_cast<std::int64_t>(got);
    }
    return true;
}

} // namespace

std::string DigestOfRange(const File& file, std::int64_t offset, std::int64_t length, Digest::Kind kind) {
    Digest digest(kind);
    digestRange(file, offset, length, digest);
    return digest.Hex();
}

BackgroundDigest::BackgroundDigest(const std::string& path, Digest::Kind kind)
    : file_(std::make_unique<File>(File::OpenRead(path))), kind_(kind), digest_(kind),
      thread_([this](std::stop_token stop) { work(stop); }) {}

BackgroundDigest::BackgroundDigest(const File& file, Digest::Kind kind)
    : file_(std::make_unique<File>(file.Duplicate())), kind_(kind), digest_(kind),
      thread_([this](std::stop_token stop) { work(stop); }) {}

BackgroundDigest::~BackgroundDigest() {
    thread_.request_stop();
    // jthread's destructor joins; the stop wakes the thread wherever it waits.
}

void BackgroundDigest::Add(std::int64_t offset, std::int64_t length) {
    {
        std::lock_guard lock(mutex_);
        ranges_.push_back({offset, length, false});
    }
    changed_.notify_all();
}

void BackgroundDigest::EndPart() {
    {
        std::lock_guard lock(mutex_);
        ranges_.push_back({0, 0, true});
    }
    changed_.notify_all();
}

std::string BackgroundDigest::Finish() {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_all();
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return digest_.Hex();
}

std::vector<std::string> BackgroundDigest::FinishParts() {
    Finish();
    return parts_;
}

void BackgroundDigest::work(std::stop_token stop) {
    try {
        for (;;) {
            Range range;
            {
                std::unique_lock lock(mutex_);
                if (!changed_.wait(lock, stop, [this] { return !ranges_.empty() || finishing_; })) return;
                if (ranges_.empty()) return;
                range = ranges_.front();
                ranges_.pop_front();
            }
            if (range.endsPart) {
                parts_.push_back(digest_.Hex());
                digest_ = Digest(kind_);
            } else if (!digestRange(*file_, range.offset, range.length, digest_, stop)) {
                return;
            }
        }
    } catch (...) {
        failure_ = std::current_exception();
    }
}

namespace {

// Ranges waiting or being digested before Add waits: enough to keep both
// threads busy, few enough that they are still in the page cache.
constexpr std::size_t kRangesAhead = 4;

} // namespace

RangeDigests::RangeDigests(const File& file, Digest::Kind kind, int threads)
    : file_(std::make_unique<File>(file.Duplicate())), kind_(kind) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this](std::stop_token stop) { work(stop); });
}

RangeDigests::~RangeDigests() {
    for (auto& thread : threads_) thread.request_stop();
    // The jthreads join; the stop wakes each wherever it waits.
}

std::size_t RangeDigests::Add(std::int64_t offset, std::int64_t length) {
    return queue(Job{offset, length, true, false, {}, {}});
}

std::size_t RangeDigests::Open(std::int64_t offset) {
    return queue(Job{offset, 0, false, false, {}, {}});
}

std::size_t RangeDigests::queue(Job job) {
    std::size_t ticket;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return notDone_ < kRangesAhead; });
        ticket = first_ + jobs_.size();
        jobs_.push_back(std::move(job));
        ++notDone_;
    }
    changed_.notify_all();
    return ticket;
}

void RangeDigests::Grow(std::size_t ticket, std::int64_t length) {
    {
        const std::lock_guard lock(mutex_);
        jobs_[ticket - first_].length = length;
    }
    changed_.notify_all();
}

void RangeDigests::Close(std::size_t ticket, std::int64_t length) {
    {
        const std::lock_guard lock(mutex_);
        Job& job = jobs_[ticket - first_];
        job.length = length;
        job.closed = true;
    }
    changed_.notify_all();
}

bool RangeDigests::digestJob(Job& job, Digest& digest, const std::stop_token& stop) {
    std::int64_t done = 0;
    for (;;) {
        std::int64_t written;
        bool closed;
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [&] { return job.length > done || job.closed; })) return false;
            written = job.length;
            closed = job.closed;
        }
        if (written > done) {
            if (!digestRange(*file_, job.offset + done, written - done, digest, stop)) return false;
            done = written;
        } else if (closed) {
            return true;
        }
    }
}

std::string RangeDigests::Take(std::size_t ticket) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return jobs_[ticket - first_].done; });
    Job& job = jobs_[ticket - first_];
    if (job.failure) std::rethrow_exception(job.failure);
    std::string hex = std::move(job.hex);
    // Tickets are taken in order; the ones before are gone already.
    while (!jobs_.empty() && jobs_.front().done && first_ <= ticket) {
        jobs_.pop_front();
        ++first_;
    }
    return hex;
}

void RangeDigests::work(std::stop_token stop) {
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            // Jobs start in ticket order.
            if (!changed_.wait(lock, stop, [&] { return nextToStart_ < first_ + jobs_.size(); })) return;
            job = &jobs_[nextToStart_++ - first_];
        }
        // The deque only grows at its back and shrinks at its front past done
        // jobs while this one runs: the job stays where it is.
        std::string hex;
        std::exception_ptr failure;
        try {
            Digest digest(kind_);
            if (!digestJob(*job, digest, stop)) return;
            hex = digest.Hex();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            job->hex = std::move(hex);
            job->failure = failure;
            job->done = true;
            --notDone_;
        }
        changed_.notify_all();
    }
}

} // namespace kestrova
