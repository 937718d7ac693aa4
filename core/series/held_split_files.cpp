// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/series/held_split_files.h"

#include "core/series/file_inspection.h"

#include <algorithm>
#include <optional>

namespace kestrova {

// Works out which leading split files are already inside a series' unfinished joined file, by
// comparing digests of its byte ranges with the checksum lines. FindHeldSplitFiles counts the
// leading files gone from the folder and has HeldSplitFileLengths match at most that many; its
// result then feeds the note and the lookup of sources.
std::vector<std::int64_t> HeldSplitFileLengths(const File& joined, const SeriesChecksums& checks, std::int64_t most,
                                               Digest::Kind kind, const std::vector<std::int64_t>& guesses) {
    const auto& record = checks.record;
    // The cap also keeps the index into the record's lengths within range.
    if (record) most = std::min(most, static_cast<std::int64_t>(record->fileLengths.size()));
    const std::int64_t available = joined.Length();
    std::vector<std::int64_t> held;
    std::int64_t offset = 0;
    for (std::int64_t i = 0; i < most; ++i) {
        const auto line = checks.fileHashes.find(i);
        if (line == checks.fileHashes.end()) break;
        // The length is tested first, so no digest is taken past the file's end. Offset never
        // exceeds the available length, because each length added to it has passed this test.
        const auto fits = [&](std::int64_t length) {
            return length <= available - offset && DigestOfRange(joined, offset, length, kind) == line->second;
        };
        std::optional<std::int64_t> found;
        if (record) {
            const std::int64_t listed = record->fileLengths[static_cast<std::size_t>(i)];
            if (fits(listed)) found = listed;
        } else {
            const auto guess = std::find_if(guesses.begin(), guesses.end(), fits);
            if (guess != guesses.end()) found = *guess;
        }
        if (!found) break;
        held.push_back(*found);
        offset += *found;
    }
    return held;
}

HeldSplitFiles FindHeldSplitFiles(const SeriesNaming& naming, const SeriesChecksums& checks,
                                  Digest::Kind kind) {
    HeldSplitFiles held;
    held.path = PartialJoinedName(naming.base());
    if (!checks.record) return held;
    // A join with delete takes the split files in order: the ones it deleted are
    // the first ones, up to the first still there.
    const auto total = static_cast<std::int64_t>(checks.record->fileLengths.size());
    std::int64_t gone = 0;
    // Only the unbroken run at the start counts: with files 0, 1 and 3 gone and 2 present, this
    // stops at 2.
    while (gone < total && !InspectFile(naming.FileName(gone)).present())
        ++gone;
    if (gone == 0 || !NameTaken(held.path)) return held;
    std::vector<std::int64_t> lengths;
    try {
        lengths = HeldSplitFileLengths(File::OpenRegularToRead(held.path), checks, gone, kind);
    } catch (const FileError&) {
        return held; // a link, not a regular file, or unreadable: it holds nothing to count on
    }
    // This can be less than the number gone: if three are missing and only the first two match,
    // the third is not counted as held.
    held.count = static_cast<std::int64_t>(lengths.size());
    std::int64_t offset = 0;
    // Lengths 100, 100 and 40 give the offsets 0, 100 and 200.
    for (const std::int64_t length : lengths) {
        held.offsets.push_back(offset);
        offset += length;
    }
    return held;
}

std::string HeldSplitFilesNote(const SeriesNaming& naming, const HeldSplitFiles& held) {
    if (held.count == 0) return "";
    return SplitFilesAre(naming, 0, held.count) + " held in '" + held.path + "'; run the same join again to go on.";
}

ShardSources SourcesWithHeld(const SeriesNaming& naming, const HeldSplitFiles& held) {
    // Both arguments are captured by copy, so the returned function does not depend on the
    // caller's objects staying alive.
    return [naming, held](std::int64_t position) {
        if (position < held.count)
            return ShardSource{held.path, held.offsets[static_cast<std::size_t>(position)]};
        return ShardSource{naming.FileName(position), 0};
    };
}

} // namespace kestrova
