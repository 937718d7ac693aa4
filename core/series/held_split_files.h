// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The split files that a join with delete, stopped or killed, moved into its
// unfinished joined file NAME.partial (PartialJoinedName) and deleted: gone from the
// folder, but whole there, as the series' checksum file records them. Verify and
// repair count them as held, not lost, and a rerun of the join goes on from them.
#pragma once

#include "core/platform/digest.h"
#include "core/platform/file_io.h"
#include "core/series/series_checksums.h"
#include "core/series/series_naming.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrova {

// The lengths of the split files, from the first, that `joined` holds one after
// another from its first byte, at most `most`: each of the length that the record
// in `checks` lists or, without a record (a plain list of digests), of the first
// of `guesses` that fits, and with the digest of `kind` that its line gives. Stops
// at the first without a line, that differs, or that goes past the file's end.
// Throws FileError when the file cannot be read.
std::vector<std::int64_t> HeldSplitFileLengths(const File& joined, const SeriesChecksums& checks, std::int64_t most,
                                               Digest::Kind kind, const std::vector<std::int64_t>& guesses = {});

struct HeldSplitFiles {
    std::string path;                  // the unfinished joined file, NAME.partial
    std::int64_t count = 0;            // split files 0 to count - 1 are gone and held there
    std::vector<std::int64_t> offsets; // where each of them starts in it
};

// The split files of the series `naming`, from the first, that are gone from the
// folder and held in the unfinished joined file of a join into the series' own
// joined file (its split files' path less the index) with `checks` (its record
// and lines, of `kind`). None when it has no record, the first split file is
// there, or that file is missing, a link, not a regular file or unreadable.
HeldSplitFiles FindHeldSplitFiles(const SeriesNaming& naming, const SeriesChecksums& checks,
                                  Digest::Kind kind = Digest::Kind::Sha256);

// "Split files 'a' to 'b' are held in 'P'; run the same join again to go on." for
// held split files, paths as `naming` and `held` give them; "" for none.
std::string HeldSplitFilesNote(const SeriesNaming& naming, const HeldSplitFiles& held);

// Where the bytes of each split file are: the held ones in the unfinished joined
// file, the others in the split files themselves.
ShardSources SourcesWithHeld(const SeriesNaming& naming, const HeldSplitFiles& held);

} // namespace kestrova
