// Message digests: SHA-256 and MD5 from OpenSSL's libcrypto, which uses the
// processor's hashing instructions where it has them, and CRC-32 from zlib.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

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
    // Stops at once when Finish was not called.
    ~BackgroundDigest();
    BackgroundDigest(const BackgroundDigest&) = delete;
    BackgroundDigest& operator=(const BackgroundDigest&) = delete;

    void Add(std::int64_t offset, std::int64_t length);
    // Waits until every range added is digested and returns the digest in hex.
    // Throws what the thread met (a failed or short read).
    std::string Finish();

private:
    void work(std::stop_token stop);

    std::unique_ptr<File> file_;
    Digest digest_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::pair<std::int64_t, std::int64_t>> ranges_;
    bool finishing_ = false;
    std::exception_ptr failure_;
    std::jthread thread_; // last: it starts when everything above is ready
};

// The digest of `length` bytes of the open file from `offset`, read without
// moving its offset. Throws FileError on a failed read, and when the file ends
// before `offset + length`.
std::string DigestOfRange(const File& file, std::int64_t offset, std::int64_t length,
                          Digest::Kind kind = Digest::Kind::Sha256);

} // namespace kestrova
