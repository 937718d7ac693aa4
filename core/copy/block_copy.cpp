// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/copy/block_copy.h"

#include "core/platform/file_io.h"
#include "core/platform/page_buffer.h"
#include "core/platform/published_temporary.h"
#include "core/platform/text_helpers.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <exception>
#include <memory>
#include <stdexcept>

namespace kestrova {

std::int32_t SpeedBufferSize(const std::string& speedText) {
    static const struct {
        const char* text;
        std::int32_t bytes;
    } speeds[] = {{"1x", 64000}, {"2x", 128000}, {"3x", 256000}, {"4x", 512000}, {"5x", 1024000}};
    for (const auto& s : speeds)
        if (speedText == s.text) return s.bytes;
    return 0;
}

std::optional<std::string> SpeedRefusal(const std::string& speedText) {
    if (SpeedBufferSize(speedText) != 0) return std::nullopt;
    return "Speed '" + speedText + "' is not one of 1x, 2x, 3x, 4x and 5x. Choose one of them.";
}

FileEndedEarly::FileEndedEarly(const std::string& path)
    : FileError("read all of", path, ENODATA),
      text_("cannot read all of '" + path +
            "': it ended early, made shorter while it was copied") {}

namespace {

constexpr std::int64_t kStartWritebackFrom = 1 << 20;

// Moves `n` bytes from the input's offset to the output's offset. The kernel copies
// them itself where it can, without passing them through our memory; whatever it
// cannot copy moves through the buffer. An input that ends early is a failure,
// never a short copy. Returns false, the copy unfinished, once `stop` says so.
bool copyBytes(File& in, File& out, std::int64_t n, const PageBuffer& buffer, const BytesMoved& moved,
               const StopAsked& stop) {
    std::int64_t done = 0;
    std::int64_t sinceReport = 0;
    const auto report = [&](std::int64_t copied) {
        sinceReport += copied;
        if (moved && (sinceReport >= kCopyPiece || done == n)) {
            moved(done);
            sinceReport = 0;
        }
    };
    // In pieces, so that progress shows within a large split file and a stop is
    // seen before the file ends.
    while (done < n) {
        if (stop && stop()) return false;
        const std::int64_t piece = std::min(n - done, kStopCheckBytes);
        const auto copied = static_cast<std::int64_t>(in.CopyTo(out, static_cast<std::size_t>(piece)));
        done += copied;
        if (copied < piece) {
            sinceReport += copied;
            break;
        }
        report(copied);
    }
    const std::int64_t whole = std::min(static_cast<std::int64_t>(buffer.size()), kStopCheckBytes);
    while (done < n) {
        if (stop && stop()) return false;
        const auto chunk = static_cast<std::size_t>(std::min(n - done, whole));
        if (in.ReadFull(buffer.data(), chunk) != chunk) throw FileEndedEarly(in.path());
        out.WriteAll(buffer.data(), chunk);
        done += static_cast<std::int64_t>(chunk);
        report(static_cast<std::int64_t>(chunk));
    }
    return true;
}

void refuseSameFile(const File& in, const File& out) {
    if (in.SameFileAs(out)) throw FileError("copy onto itself", in.path(), EINVAL);
}

} // namespace

PendingSplitFile::PendingSplitFile(std::string temporaryPath, std::string splitPath)
    : temporaryPath_(std::move(temporaryPath)), splitPath_(std::move(splitPath)) {}

PendingSplitFile::PendingSplitFile(PendingSplitFile&& other) noexcept
    : temporaryPath_(std::move(other.temporaryPath_)), splitPath_(std::move(other.splitPath_)) {
    other.temporaryPath_.clear();
}

PendingSplitFile& PendingSplitFile::operator=(PendingSplitFile&& other) noexcept {
    if (this != &other) {
        std::swap(temporaryPath_, other.temporaryPath_);
        std::swap(splitPath_, other.splitPath_);
        // What this held goes with `other`.
    }
    return *this;
}

PendingSplitFile::~PendingSplitFile() {
    // Ours alone, and worth nothing: a split file that is not on the disk never keeps a name.
    if (!temporaryPath_.empty()) (void)::unlink(temporaryPath_.c_str());
}

void PendingSplitFile::SyncData() const {
    File file = File::OpenToSync(temporaryPath_, splitPath_);
    file.SyncData();
    file.Close();
}

void PendingSplitFile::Synced() const {
    if (const int injected = TellDiskStep(DiskStep::Kind::SyncData, splitPath_))
        throw FileError("write to disk", splitPath_, injected);
}

void PendingSplitFile::Place() {
    RenameFile(temporaryPath_, splitPath_);
    temporaryPath_.clear();
}

std::optional<PendingSplitFile> CopyRangeToTemporary(const std::string& sourcePath, const std::string& splitPath,
                                                     std::int64_t start, std::int64_t end, std::int32_t bufferSize,
                                                     const BytesMoved& moved, const std::string& tag,
                                                     const StopAsked& stop) {
    PageBuffer buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 0);
    File source = File::OpenRead(sourcePath);
    if (buffer.size() == 0) throw std::invalid_argument("no copy buffer");
    if (end < start || start < 1) throw std::invalid_argument("empty byte range");
    // The rename replaces whatever has the split file's name; never the source.
    const FileStamp from = source.Stamp();
    if (const auto there = IdentityOf(splitPath); there && there->device == from.device && there->inode == from.inode)
        throw FileError("copy onto itself", sourcePath, EINVAL);
    // Published before it exists, for a program that must end at once to delete it;
    // withdrawn last, once it is whole or deleted.
    struct Withdraw {
        ~Withdraw() { WithdrawTemporary(); }
    } withdraw;
    // A new file under a name of its own: an older file or link of the split file's
    // name is replaced whole, never written through.
    File split = File::CreateTemporaryBeside(splitPath, tag, PublishTemporary);
    PendingSplitFile pending(split.path(), splitPath);
    const std::string temporaryName = split.path();
    try {
        source.AdviseSequential();
        source.Seek(start - 1);
        // Stopped, it goes with its temporary file.
        if (!copyBytes(source, split, end - start + 1, buffer, moved, stop)) return std::nullopt;
        // Written back while the next split files are copied; the run waits for it
        // later. A small one waits for its group's wait, which writes the group's
        // files together: a start for each costs more than its writing.
        if (end - start + 1 >= kStartWritebackFrom) split.StartWriteback();
        source.Close();
        split.Close();
    } catch (const FileError& e) {
        // The user knows the split file, not its temporary name.
        if (e.path() == temporaryName) throw FileError(e.action(), splitPath, e.code());
        throw;
    }
    return pending;
}

bool CopyRangeToFile(const std::string& sourcePath, const std::string& splitPath, std::int64_t start,
                     std::int64_t end, std::int32_t bufferSize, const BytesMoved& moved, const std::string& tag,
                     const StopAsked& stop) {
    auto pending = CopyRangeToTemporary(sourcePath, splitPath, start, end, bufferSize, moved, tag, stop);
    if (!pending) return false;
    pending->Place();
    return true;
}

std::optional<std::int64_t> AppendToJoinedFile(const std::string& splitPath, File& output, std::int64_t position,
                                               std::int32_t bufferSize, bool syncToDisk, const BytesMoved& moved,
                                               FileStamp* copied, const StopAsked& stop) {
    PageBuffer buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 0);
    File split = File::OpenRead(splitPath);
    const FileStamp stamp = split.Stamp();
    const std::int64_t length = stamp.length;
    if (copied) *copied = stamp;
    if (buffer.size() == 0) throw std::invalid_argument("no copy buffer");
    if (position < 1) throw std::invalid_argument("position before the start of the file");
    refuseSameFile(split, output);
    // Bytes past this copy's start are stale: from an interrupted copy.
    output.CutTo(position - 1);
    split.AdviseSequential();
    output.Seek(position - 1);
    if (!copyBytes(split, output, length, buffer, moved, stop)) {
        // Only whole split files stay in the joined file.
        output.CutTo(position - 1);
        return std::nullopt;
    }
    if (syncToDisk) output.SyncData();
    split.Close();
    TellDiskStep(DiskStep::Kind::Appended, splitPath);
    return length;
}

// The copy failed: one message, then the application ends. Files written so far stay.
void EndAfterCopyFailure(RunHost& host, const char* message, const std::exception& e) {
    host.ExplainFailure(e.what());
    host.ShowMessage(message);
    host.EndApplication();
    // A host whose EndApplication returns breaks its contract; the run must not go on.
    std::terminate();
}

void SplitCopy(const std::string& sourcePath, const std::string& splitPath, std::int64_t start,
               std::int64_t end, std::int32_t bufferSize, RunHost& host) {
    try {
        CopyRangeToFile(sourcePath, splitPath, start, end, bufferSize, {}, "");
    } catch (const std::exception& e) {
        EndAfterCopyFailure(host, kSplitCopyFailedMessage, e);
    }
}

std::int64_t JoinCopy(const std::string& splitPath, const std::string& outputPath,
                      std::int64_t position, std::int32_t bufferSize, RunHost& host, bool syncToDisk) {
    try {
        // Refused before the output is created: no copy buffer, or no split file.
        if (bufferSize <= 0) throw std::invalid_argument("no copy buffer");
        File::OpenRead(splitPath).Close();
        File output = File::OpenWrite(outputPath);
        const std::int64_t length = *AppendToJoinedFile(splitPath, output, position, bufferSize, syncToDisk, {}, nullptr);
        // The first copy may have created the file: its name must be on disk too.
        if (syncToDisk && position == 1) SyncFolderOf(outputPath);
        output.Close();
        return length;
    } catch (const std::exception& e) {
        EndAfterCopyFailure(host, kJoinCopyFailedMessage, e);
    }
}

} // namespace kestrova
