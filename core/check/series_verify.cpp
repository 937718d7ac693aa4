// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/check/series_verify.h"

#include "core/platform/digest.h"
#include "core/platform/file_io.h"
#include "core/series/formats/recovery_record.h"
#include "core/series/check_file.h"
#include "core/series/series_description.h"
#include "core/series/file_inspection.h"
#include "core/series/held_split_files.h"
#include "core/series/series_checksums.h"
#include "core/series/series_guard.h"

#include <algorithm>
#include <map>
#include <variant>

namespace kestrova {

bool SeriesVerification::Intact() const {
    const auto ok = [](const VerifiedFile& f) { return f.state == VerifyState::Ok || f.state == VerifyState::Held; };
    return !problem && !incomplete && !stopped && !files.empty() && std::all_of(files.begin(), files.end(), ok) &&
           std::all_of(recoveryFiles.begin(), recoveryFiles.end(), ok);
}

namespace {

bool matchesAll(const std::vector<std::string>& hashes, const std::string& actual) {
    return std::all_of(hashes.begin(), hashes.end(), [&](const std::string& h) { return h == actual; });
}

// Verify's word for what the judgement of a file found.
VerifyState stateOf(FileVerdict::State state) {
    using State = FileVerdict::State;
    switch (state) {
    case State::Intact:
        return VerifyState::Ok;
    case State::Damaged:
        return VerifyState::Failed;
    case State::Missing:
        return VerifyState::Missing;
    case State::Link:
        return VerifyState::Link;
    case State::WrongLength:
        return VerifyState::WrongLength;
    case State::NotAFile:
    case State::Unreadable:
        break;
    }
    return VerifyState::Unreadable;
}

// The file `seen` as a file of `role`, checked against `hashes` (all must
// match), and first its length against `listedLength` when that is known.
VerifiedFile checkFile(const FileInspection& seen, std::optional<std::int64_t> listedLength,
                       const std::vector<std::string>& hashes, Digest::Kind kind,
                       FileRole role = FileRole::SplitFile) {
    VerifiedFile result;
    result.name = EntryName(seen.path);
    const FileVerdict verdict = JudgeFile(seen, role, {listedLength, hashes, kind});
    result.state = stateOf(verdict.state);
    result.length = verdict.length;
    result.detail = verdict.reason;
    if (result.state == VerifyState::WrongLength) result.listedLength = *listedLength;
    return result;
}

VerifiedFile splitFileState(const SeriesNaming& naming, std::int64_t position, VerifyState state) {
    VerifiedFile file;
    file.name = EntryName(naming.FileName(position));
    file.state = state;
    return file;
}

// The split files of a series whose check file lists only the whole file, read
// one after another as a join joins them, against the whole file's digests and
// the length the check file gives it. A missing first split file or a gap is
// reported as that split file missing: the join would refuse the series.
VerifiedFile checkJoined(const SeriesNaming& naming, const SeriesCheck& check, Digest::Kind kind) {
    std::int64_t count = 0;
    while (count < kMaxSeriesFiles && IdentityOf(naming.FileName(count))) ++count;
    if (count == 0 || (count < kMaxSeriesFiles && !SplitFilesFrom(naming, count + 1).empty()))
        return splitFileState(naming, count, VerifyState::Missing);

    VerifiedFile result;
    result.name = naming.entryBase();
    result.joinedFiles = count;
    try {
        result.length = 0;
        for (std::int64_t i = 0; i < count; ++i) {
            const FileInspection seen = InspectFile(naming.FileName(i));
            if (seen.kind != FileInspection::Kind::Regular) {
                result.detail = EntryName(seen.path) + ": " + (seen.Why().empty() ? "missing" : seen.Why());
                result.state = VerifyState::Unreadable;
                return result;
            }
            result.length += seen.length;
        }
        if (check.listedTotal && result.length != *check.listedTotal) {
            result.state = VerifyState::WrongLength;
            result.listedLength = *check.listedTotal;
            return result;
        }
        Digest digest(kind);
        std::vector<char> buffer(1 << 20);
        std::int64_t read = 0;
        for (std::int64_t i = 0; i < count; ++i) {
            File file = OpenSeriesFile(naming.FileName(i), FileRole::SplitFile);
            for (std::size_t n; (n = file.ReadFull(buffer.data(), buffer.size())) > 0;) {
                digest.Update(buffer.data(), n);
                read += static_cast<std::int64_t>(n);
            }
        }
        if (read != result.length) {
            // A split file changed while it was read: what was read is no answer.
            result.state = VerifyState::Unreadable;
            result.detail = "the split files changed while they were read";
            return result;
        }
        result.state = matchesAll(check.checks.wholeHashes, digest.Hex()) ? VerifyState::Ok : VerifyState::Failed;
    } catch (const std::exception& e) {
        result.state = VerifyState::Unreadable;
        result.detail = e.what();
    }
    return result;
}

// True when the run's host asks to stop; a check without a host never stops.
bool stopAsked(RunHost* host, SeriesVerification& out) {
    if (host && host->StopRequested()) out.stopped = true;
    return out.stopped;
}

// Each split file the check file lists, in index order, against its line, and
// those without a line that lie between listed ones or after them; each one
// reported to `host`, which may ask to stop between two.
void checkListed(const SeriesNaming& naming, const SeriesCheck& check, Digest::Kind kind, RunHost* host,
                 SeriesVerification& out) {
    std::vector<VerifiedFile>& files = out.files;
    const SeriesChecksums& checks = check.checks;
    const auto& record = checks.record;
    const std::int64_t count = record ? static_cast<std::int64_t>(record->fileLengths.size())
                                      : checks.fileHashes.rbegin()->first + 1;
    for (std::int64_t i = 0; i < count; ++i) {
        if (stopAsked(host, out)) return;
        const auto hash = checks.fileHashes.find(i);
        if (hash == checks.fileHashes.end()) {
            files.push_back(splitFileState(naming, i, VerifyState::NotListed));
        } else {
            std::optional<std::int64_t> listed;
            if (record) listed = record->fileLengths[static_cast<std::size_t>(i)];
            files.push_back(checkFile(InspectFile(naming.FileName(i)), listed, {hash->second}, kind));
        }
        if (host)
            host->ReportProgress(ProgressText(i + 1, static_cast<double>(count)),
                                 ProgressPercent(i + 1, static_cast<double>(count)));
    }
    for (const std::int64_t position : UnlistedSplitFiles(naming, checks))
        files.push_back(splitFileState(naming, position, VerifyState::NotListed));
}

// The recovery files that the series' checksum file records, checked, and what
// they can rebuild of the damaged split files in `out.files`; or why they cannot
// be used. Nothing when it records none.
void checkRecovery(const SeriesDescription& series, RunHost* host, SeriesVerification& out) {
    if (!series.recoveryProblem.empty()) {
        out.recoveryProblem = series.recoveryProblem;
        return;
    }
    const std::optional<RecoveryRecord>& recovery = series.recovery;
    const SeriesNaming& naming = series.naming;
    const SeriesChecksums& checks = series.checks();
    if (!recovery) return;
    const RecoveryLayout& layout = recovery->layout;
    int usable = 0;
    for (std::size_t j = 0; j < recovery->fileHashes.size(); ++j) {
        if (stopAsked(host, out)) return;
        const std::string name = RecoveryFileName(naming.base(), static_cast<int>(j) + 1);
        out.recoveryFiles.push_back(checkFile(InspectFile(name), layout.RecoveryFileLength(),
                                              {recovery->fileHashes[j]}, Digest::Kind::Sha256,
                                              FileRole::RecoveryFile));
        if (out.recoveryFiles.back().state == VerifyState::Ok) ++usable;
        // Its line is read here, not one of another file.
        const std::string listedAs = ": " + RecoveryFileName(checks.record->sourceName, static_cast<int>(j) + 1);
        std::erase_if(out.notChecked, [&](const std::string& line) { return line.ends_with(listedAs); });
    }

    // The damaged split files by the group whose recovery data they share.
    std::vector<std::int64_t> damaged;
    std::map<std::int64_t, std::int64_t> damagedByGroup;
    for (const VerifiedFile& file : out.files) {
        // A held split file's bytes are in NAME.partial, whole: the recovery
        // files need not rebuild it, and a rebuild reads it from there.
        if (file.state == VerifyState::Ok || file.state == VerifyState::NotListed || file.state == VerifyState::Held)
            continue;
        const auto position = naming.PositionOf(file.name);
        if (!position || *position >= layout.splitFiles) continue; // the whole file
        damaged.push_back(*position);
        ++damagedByGroup[layout.GroupOf(*position)];
    }
    for (const std::int64_t position : damaged) {
        RebuildVerdict verdict;
        verdict.name = EntryName(naming.FileName(position));
        verdict.damagedInGroup = damagedByGroup[layout.GroupOf(position)];
        verdict.usableRecoveryFiles = usable;
        verdict.groups = layout.groups;
        verdict.rebuildable = verdict.damagedInGroup <= usable;
        out.rebuilds.push_back(verdict);
    }
}

// Marks the first split files that are missing but held whole in the unfinished
// joined file NAME.partial as Held, and says where they are.
void findHeld(const SeriesNaming& naming, const SeriesChecksums& checks, Digest::Kind kind, SeriesVerification& out) {
    // Only a missing first split file can have gone into NAME.partial: most
    // series are not looked at further.
    if (out.files.empty() || out.files.front().state != VerifyState::Missing) return;
    const HeldSplitFiles held = FindHeldSplitFiles(naming, checks, kind);
    for (std::int64_t i = 0; i < held.count; ++i) {
        VerifiedFile& file = out.files[static_cast<std::size_t>(i)];
        file.state = VerifyState::Held;
        file.detail = EntryName(held.path);
    }
    if (held.count > 0) out.held = HeldSplitFilesNote(naming, held);
}

std::string checkFileNames(const std::string& base) {
    return "'" + base + ".sha256', '" + base + ".md5' or '" + base + ".crc'";
}

// VerifySeries, with `host` (when given) told of each split file and asked
// whether to stop between two files.
SeriesVerification verify(const std::string& path, RunHost* host) {
    SeriesVerification out;
    // The series' tag and its checks need libcrypto.
    if (const auto why = DigestsUnavailable()) {
        out.problem = *why;
        return out;
    }
    std::string base;
    std::optional<CheckFile> file = CheckFileNamed(path, base);
    std::optional<SeriesNaming> naming;
    if (file) {
        if (!NameTaken(file->path)) {
            out.problem = std::string(file->format().noun) + " '" + path + "' not found.";
            return out;
        }
        naming = SeriesOfCheckFile(*file, base);
    } else {
        auto recognised = RecogniseSeries(path);
        if (std::holds_alternative<std::string>(recognised)) {
            out.problem = "'" + path + "' is neither a check file (NAME.sha256, NAME.md5 or NAME.crc) nor a split "
                                       "file (NAME.0000 or NAME.001).";
            return out;
        }
        naming = std::get<SeriesNaming>(std::move(recognised));
    }
    // A split or join at work changes the split files and the check file (or has
    // yet to write it) while they would be read.
    if (LockedByARun(naming->base())) {
        out.problem = SeriesInUseMessage(naming->base());
        return out;
    }
    SeriesDescription series{*naming, {}, {}, {}, {}, {}};
    if (auto why = DescribeSeries(*naming, series, file)) {
        out.problem = *why;
        return out;
    }
    if (!series.checkFile) {
        out.problem = "The series '" + naming->entryBase() + "' has no check file: none of " +
                      checkFileNames(naming->base()) + " was found.";
        return out;
    }
    file = series.checkFile;
    const SeriesCheck& check = series.check;
    out.notChecked = check.checks.otherLines;
    const auto& record = check.checks.record;
    if (record && !record->complete) {
        out.incomplete = IncompleteSplitMessage(*record, *naming);
        return out;
    }
    if (record || !check.checks.fileHashes.empty()) {
        checkListed(*naming, check, file->kind, host, out);
        if (out.stopped) return out;
        if (record) findHeld(*naming, check.checks, file->kind, out);
    } else
        out.files.push_back(checkJoined(*naming, check, file->kind));
    if (stopAsked(host, out)) return out;

    // The whole file is checked only when it is there (and can be looked at).
    const FileInspection whole = InspectFile(naming->base());
    if (!check.checks.wholeHashes.empty() && whole.kind != FileInspection::Kind::Missing &&
        whole.kind != FileInspection::Kind::Unknown) {
        std::optional<std::int64_t> listed = check.listedTotal;
        if (record) listed = record->sourceLength;
        out.files.push_back(checkFile(whole, listed, check.checks.wholeHashes, file->kind));
    }
    if (record) checkRecovery(series, host, out);
    return out;
}

} // namespace

SeriesVerification VerifySeries(const std::string& path) {
    return verify(path, nullptr);
}

SeriesVerification RunVerify(const std::string& path, RunHost& host) {
    return verify(path, &host);
}

} // namespace kestrova
