// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/split/split_planning.h"

#include "core/platform/disk_waits.h"
#include "core/platform/file_io.h"
#include "core/platform/text_helpers.h"
#include "core/series/recovery_layout.h"
#include "core/series/formats/recovery_record.h"
#include "core/series/series_checksums.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace kestrova {

namespace {

double unitMultiplier(const std::string& unitText) {
    if (unitText == "KB") return 1024;
    if (unitText == "MB") return 1048576;
    if (unitText == "GB") return 1073741824;
    return 0;
}

// The value of a whole number typed as digits with blanks around them. Signs,
// exponents, points (so also what chkint refuses) and anything else give no value.
std::optional<double> integerValue(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(' ');
    double value = 0;
    for (auto i = first; i <= last; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string tooFewBytesMessage(const std::string& sourcePath, double length, double count) {
    if (length == 0) return "File '" + sourcePath + "' is empty and can not be split.";
    return "File '" + sourcePath + "' has only " + NumberText(length) +
           " bytes and can not be split into " + NumberText(count) + " parts.";
}

std::string tooManyFilesMessage(double count) {
    return "A split can make at most " + NumberText(kMaxSplitFiles) + " split files; this one would make " +
           NumberText(count) + ". Enter a larger split size or a smaller number of split files.";
}

// The number of split files of `size` bytes that hold `length` bytes: the quotient
// of the two rounded lengths, plus one for a remainder.
double partCountBySize(double length, double size) {
    const std::int64_t divisor = RoundHalfEven(size);
    if (divisor == 0) throw std::domain_error("division by zero");
    const auto q = static_cast<double>(RoundHalfEven(length) / divisor);
    return length / size > q ? q + 1 : q;
}

// A split file that is the source itself, under its own name or through a link,
// would be overwritten with a piece of itself: the message saying so, if one is.
std::optional<std::string> splitFileThatIsSource(const SplitPlan& p, const std::string& sourcePath) {
    const auto source = IdentityOf(sourcePath);
    for (std::int64_t i = 0; source && i < static_cast<std::int64_t>(p.PartCount); ++i) {
        const std::string name = SplitFileName(p, i);
        if (IdentityOf(name) == source)
            return "Split file '" + name + "' is the file to split itself. Choose another folder to save to.";
    }
    return std::nullopt;
}

// A checksum file of the series' name that a split did not write is the user's
// own record: the split would replace it, so it refuses instead.
std::optional<std::string> foreignChecksumFile(const SplitPlan& p) {
    const std::string path = ChecksumFileName(p.PartBaseName);
    if (!NameTaken(path)) return std::nullopt;
    // Asked before opening: opening a FIFO would wait for a writer, before the
    // split had said anything.
    if (const auto why = SpecialFileRefusal("File", path))
        return *why + " The split would write the series' checksum file under that name. "
                      "Move or rename it, then split again.";
    try {
        if (WrittenBySplit(ReadSmallFile(path, kMaxChecksumFileBytes))) return std::nullopt;
    } catch (const FileError&) {
        // Unreadable, not a regular file, or too large: not one a split wrote.
    }
    return "File '" + path + "' was not written by a split and would be replaced by the series' checksum file. "
           "Move or rename it, then split again.";
}

// The most bytes the older split files of the plan's names hold at one time while
// their new ones wait under temporary names for the disk: at most three groups of
// waits (GroupedDiskWaits) and the file being copied. A group is handed over once
// it holds enough bytes or files, or has waited long enough, which only makes it
// shorter: the longest run of such groups from any file bounds them all.
std::int64_t olderBytesHeld(const std::vector<std::int64_t>& lengths,
                            const std::vector<std::int64_t>& older) {
    const DiskWaitGrouping grouping = DiskWaitGroupingNow();
    const std::size_t n = lengths.size();
    // groupEnd[a]: one past the last file of a group whose first file is a.
    std::vector<std::size_t> groupEnd(n);
    std::int64_t bytes = 0;
    for (std::size_t a = 0, end = 0; a < n; ++a) {
        for (; end < n && (end == a || (bytes < grouping.bytes && end - a < grouping.items)); ++end)
            bytes += lengths[end];
        groupEnd[a] = end;
        bytes -= lengths[a];
    }
    std::vector<std::int64_t> olderBefore(n + 1, 0); // the older bytes of files 0 to i - 1
    for (std::size_t i = 0; i < n; ++i)
        olderBefore[i + 1] = olderBefore[i] + older[i];
    std::int64_t held = 0;
    for (std::size_t a = 0; a < n; ++a) {
        std::size_t end = a;
        for (int group = 0; group < 3 && end < n; ++group)
            end = groupEnd[end];
        end = std::min(n, end + 1); // and the file being copied
        held = std::max(held, olderBefore[end] - olderBefore[a]);
    }
    return held;
}

// The length of the complete checksum file the split writes at the end.
std::int64_t checksumFileLength(const SplitPlan& p, const std::vector<std::int64_t>& lengths) {
    SeriesRecord record;
    record.sourceName = EntryName(p.PartBaseName);
    record.numbering = p.PartNumbering;
    record.firstIndex = PlannedNaming(p).first();
    record.sourceLength = RoundHalfEven(p.SourceLength);
    record.fileLengths = lengths;
    record.complete = true;
    const std::string hash(64, '0'); // a SHA-256 in hex
    record.fileHashes.assign(lengths.size(), hash);
    record.sourceHash = hash;
    return static_cast<std::int64_t>(ChecksumFileText(record).size());
}

PlanOutcome refused(std::string message) { return PlanOutcome{std::move(message), {}, {}}; }

// The general message, for a failure that planning expects but has no message of its own for.
PlanOutcome unexpected(const std::string& sourcePath, const std::exception& failure) {
    return PlanOutcome{"File '" + sourcePath + "' not found or some unexpected error.", {}, failure.what()};
}

// Why Save-to names no place for split files: a device, a FIFO or a socket
// (through links too), whose folder would be used instead: /dev/null would mean
// /dev. Nothing when it is a folder, a file or a new name.
std::optional<std::string> saveToRefusal(const std::string& saveTo) {
    struct stat st {};
    if (::stat(saveTo.c_str(), &st) != 0) return std::nullopt;
    const char* kind = SpecialFileKind(st.st_mode);
    if (!kind) return std::nullopt;
    return "Save-to path '" + saveTo + "' is " + kind + ", not a folder or a file. Choose a folder, or a name in one.";
}

// Planning proper, into `p`; throws on the failures that get the general message.
PlanOutcome plan(const SplitInputs& in, SplitPlan& p) {
    const double multiplier = unitMultiplier(in.UnitText);
    if (in.SourcePath.empty()) return refused("Enter the name of the file to split.");
    if (in.SaveToPath.empty())
        return refused("Enter the name of the file to save the split file as.");

    double count = 0;
    if (in.Mode == SplitMode::BySize) {
        if (in.SizeText.empty()) return refused("Enter size of one split file.");
        const auto size = integerValue(in.SizeText);
        if (!size)
            return refused("Only integer values allowed for split size.");
        if (*size == 0) return refused("Split size can not be zero.");
        p.PartSize = *size * multiplier;
    } else {
        if (in.CountText.empty()) return refused("Enter number to split file into.");
        const auto value = integerValue(in.CountText);
        if (!value)
            return refused("Only integer values allowed for number of split files.");
        if (*value == 0 || *value == 1)
            return refused("File can not be split into zero or one part.");
        count = *value;
    }

    // A missing source gets the general message below; one that is there but cannot
    // be read to its end is named.
    if (NameTaken(in.SourcePath))
        if (const auto why = ReadRefusal("File", in.SourcePath)) return refused(*why);
    p.SourceLength = static_cast<double>(FileLength(in.SourcePath));

    std::string lastPart;
    if (in.Mode == SplitMode::BySize) {
        if (p.SourceLength <= p.PartSize)
            return refused("Size of source file is smaller than split part.");
        p.PartCount = partCountBySize(p.SourceLength, p.PartSize);
        lastPart = SpaceValue(p.SourceLength - (p.PartCount - 1) * p.PartSize);
    } else {
        // More split files than bytes would leave some split file without a byte.
        if (count > p.SourceLength) return refused(tooFewBytesMessage(in.SourcePath, p.SourceLength, count));
        p.PartSize = p.SourceLength / count;
        p.PartCount = count;
        lastPart = SpaceValue(p.PartSize);
    }
    if (p.PartCount > kMaxSplitFiles) return refused(tooManyFilesMessage(p.PartCount));

    if (const auto why = saveToRefusal(in.SaveToPath)) return refused(*why);
    p.PartBaseName = DirectoryPart(in.SaveToPath) + fGetFileNameFromPath(in.SourcePath);
    p.SourcePath = in.SourcePath;
    p.PartNumbering = in.PartNumbering;
    if (const auto clash = splitFileThatIsSource(p, in.SourcePath)) return refused(*clash);
    if (const auto clash = foreignChecksumFile(p)) return refused(*clash);
    if (const auto why = FolderRefusal(SplitWritePlan(p))) return refused(*why);

    return PlanOutcome{"", {
        fGetFileNameFromPath(in.SourcePath),
        SpaceValue(static_cast<double>(FileLength(in.SourcePath))),
        // The name the split files are written under, whatever name Save-to ends
        // in, or none when it names a folder.
        fGetFileNameFromPath(p.PartBaseName),
        DirectoryPart(in.SaveToPath),
        "Part '0 to " + NumberText(p.PartCount - 2) + "' of " + SpaceValue(p.PartSize) + " & Part '" +
            NumberText(p.PartCount - 1) + "' of " + lastPart,
        NumberText(p.PartCount),
    }, {}};
}

} // namespace

WritePlan SplitWritePlan(const SplitPlan& p) {
    WritePlan w;
    w.folder = FolderOf(p.PartBaseName);
    w.longestName = ChecksumFileName(EntryName(p.PartBaseName));
    const auto count = static_cast<std::int64_t>(p.PartCount);
    std::vector<std::int64_t> older;
    for (std::int64_t i = 0; i < count; ++i) {
        w.fileLengths.push_back(PartLength(p, i));
        w.largestFile = std::max(w.largestFile, w.fileLengths.back());
        older.push_back(SoleLinkLength(SplitFileName(p, i)));
        w.bytesFreed += older.back();
    }
    w.bytesWritten = RoundHalfEven(p.SourceLength);
    w.bytesFreed -= olderBytesHeld(w.fileLengths, older);
    w.checksumFileBytes = checksumFileLength(p, w.fileLengths);
    if (const auto source = IdentityOf(p.SourcePath)) w.sourceDevice = source->device;
    return w;
}

PlanOutcome PlanSplit(const SplitInputs& inputs, SplitPlan& plan) {
    SplitPlan candidate;
    try {
        PlanOutcome outcome = kestrova::plan(inputs, candidate);
        if (outcome.ok()) plan = candidate;
        return outcome;
    } catch (const FileError& e) {
        // A missing or unreadable file: the user is told about the source path as typed.
        return unexpected(inputs.SourcePath, e);
    } catch (const std::invalid_argument& e) {
        return unexpected(inputs.SourcePath, e); // a path without a folder
    } catch (const std::overflow_error& e) {
        return unexpected(inputs.SourcePath, e); // a path or a number too long
    } catch (const std::domain_error& e) {
        return unexpected(inputs.SourcePath, e); // a unit of 0
    }
}

std::optional<std::string> RecoverySpaceRefusal(const SplitPlan& plan, int count) {
    std::vector<std::int64_t> lengths;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(plan.PartCount); ++i)
        lengths.push_back(PartLength(plan, i));
    const auto planned = PlanRecovery(lengths, count);
    if (const auto* why = std::get_if<std::string>(&planned)) return *why;
    const RecoveryLayout& layout = std::get<RecoveryLayout>(planned);
    const std::string folder = FolderOf(plan.PartBaseName);
    const auto facts = FactsOfFolder(folder);
    if (!facts) return std::nullopt; // the split's own checks found nothing to say either
    if (const auto largest = LargestFileOn(facts->type); largest && layout.RecoveryFileLength() > *largest)
        return "The file system of '" + folder + "' holds files of at most 4 GiB less one byte (FAT), but the "
               "recovery files would be " + SpaceValue(static_cast<double>(layout.RecoveryFileLength())) +
               ". Choose a folder on another file system.";

    // The split's own files, and beside them the recovery files, all new until the
    // end, and their lines in the checksum file.
    WritePlan w = SplitWritePlan(plan);
    w.recoveryFileLengths.assign(static_cast<std::size_t>(count), layout.RecoveryFileLength());
    const RecoveryRecord record{layout, std::vector<std::string>(static_cast<std::size_t>(count), std::string(64, '0'))};
    w.checksumFileBytes += static_cast<std::int64_t>(RecoveryRecordText(record, EntryName(plan.PartBaseName)).size());
    return FileSystemRefusal(w, *facts);
}

} // namespace kestrova
