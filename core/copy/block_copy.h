// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The two copies that move the bytes of a split and of a join, and the speed
// table that sizes their buffer.
#pragma once

#include "core/copy/run_host.h"
#include "core/platform/file_io.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace kestrova {

inline constexpr const char* kSplitCopyFailedMessage =
    "Unexpected Error while splitting. Application will close.";
inline constexpr const char* kJoinCopyFailedMessage =
    "Unexpected Error while joining. Application will close.";

// Copy buffer size for a speed text: "1x" 64000 bytes, doubling up to "5x"
// 1024000; any other text (compared exactly) gives 0.
std::int32_t SpeedBufferSize(const std::string& speedText);
// Why a speed text cannot be used (one other than the five), or nothing.
std::optional<std::string> SpeedRefusal(const std::string& speedText);

// Copies the source's bytes at positions start..end (counted from 1, both
// inclusive) into splitPath, which ends up holding exactly those bytes (a new file
// under that name, as CopyRangeToFile writes it). On any
// failure it shows kSplitCopyFailedMessage through the host and ends the
// application; it then never returns.
void SplitCopy(const std::string& sourcePath, const std::string& splitPath, std::int64_t start,
               std::int64_t end, std::int32_t bufferSize, RunHost& host);

// Copies the whole split file into outputPath at `position` (counted from 1),
// keeping the output's bytes before it and cutting off any after the copied
// data, and returns the number of bytes copied. With `syncToDisk` it returns only
// once the output's data has reached the disk. On any failure it shows
// kJoinCopyFailedMessage and ends the application.
std::int64_t JoinCopy(const std::string& splitPath, const std::string& outputPath,
                      std::int64_t position, std::int32_t bufferSize, RunHost& host,
                      bool syncToDisk = false);

// The two copies without their failure handling, for runs that do more around
// them. Each throws (FileError, std::invalid_argument) where the copies above end
// the application, and calls `moved` with the count of bytes copied so far after
// each piece of at most kCopyPiece bytes. Given `stop`, each asks it before every
// kStopCheckBytes or fewer (one buffer) and, once it answers true, ends early,
// leaving no part of the unfinished copy behind.
inline constexpr std::int64_t kCopyPiece = 16 << 20;
// Small enough that a stop is seen well within a second at a few MB/s.
inline constexpr std::int64_t kStopCheckBytes = 1 << 20;
using BytesMoved = std::function<void(std::int64_t)>;
using StopAsked = std::function<bool()>;
struct FileStamp;
// What the copies throw when the file they read ends before the bytes they were
// to copy: another program made it shorter after it was measured.
class FileEndedEarly : public FileError {
public:
    explicit FileEndedEarly(const std::string& path);
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};
// Writes the split file under a temporary name tagged `tag` (see CreateTemporaryBeside)
// and gives it its name only when it is whole, replacing any file or link of that
// name; its writing to disk is started, not waited for. Returns false when stopped:
// the temporary file is deleted and nothing has the split file's name.
bool CopyRangeToFile(const std::string& sourcePath, const std::string& splitPath, std::int64_t start,
                     std::int64_t end, std::int32_t bufferSize, const BytesMoved& moved, const std::string& tag,
                     const StopAsked& stop = {});
// A split file written whole under its temporary name, waiting for its own: it
// takes it once its bytes are on the disk. Deleted when it goes unplaced.
class PendingSplitFile {
public:
    PendingSplitFile(std::string temporaryPath, std::string splitPath);
    PendingSplitFile(PendingSplitFile&& other) noexcept;
    PendingSplitFile& operator=(PendingSplitFile&& other) noexcept;
    PendingSplitFile(const PendingSplitFile&) = delete;
    PendingSplitFile& operator=(const PendingSplitFile&) = delete;
    ~PendingSplitFile();

    const std::string& splitPath() const { return splitPath_; }
    // Waits until its data is on the disk; errors name the split file.
    void SyncData() const;
    // Its data is on the disk through a wait for its whole file system: told as
    // its own wait would be (see TellDiskStep).
    void Synced() const;
    // Gives it the split file's name, replacing any file or link of that name.
    void Place();

private:
    std::string temporaryPath_; // empty once placed
    std::string splitPath_;
};
// CopyRangeToFile without the rename: returns the split file under its temporary
// name, its writing to disk started, or nothing when stopped.
std::optional<PendingSplitFile> CopyRangeToTemporary(const std::string& sourcePath, const std::string& splitPath,
                                                     std::int64_t start, std::int64_t end, std::int32_t bufferSize,
                                                     const BytesMoved& moved, const std::string& tag,
                                                     const StopAsked& stop = {});
class File;
// Copies the whole split file into the open joined file at `position` (counted
// from 1), cutting off any bytes after the copy; with `syncToDisk` returns only once
// the copied bytes are on the disk. `copied`, when given, receives the split file's
// stamp as it was copied. Returns the bytes copied, or nothing when stopped: the
// output then ends at `position` - 1, as the whole split files before it left it.
std::optional<std::int64_t> AppendToJoinedFile(const std::string& splitPath, File& output, std::int64_t position,
                                               std::int32_t bufferSize, bool syncToDisk, const BytesMoved& moved,
                                               FileStamp* copied, const StopAsked& stop = {});

// What a failed copy does: the reason and the message through the host, then the
// application ends.
[[noreturn]] void EndAfterCopyFailure(RunHost& host, const char* message, const std::exception& failure);

} // namespace kestrova
