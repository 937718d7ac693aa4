// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The joined file while a join writes it. It is made under a temporary name of its
// own, never through an existing name or link, and takes its name only when it is
// whole and checked. Once split files are deleted into it, it holds their only
// copy: it then keeps the visible name NAME.partial, which a later join of the same
// series goes on from.
#pragma once

#include "core/platform/file_io.h"
#include "core/series/series_naming.h"

#include <string>

namespace kestrova {

class JoinedFile {
public:
    // A new, empty joined file beside `outputPath`, under a temporary name tagged
    // `tag` (see File::CreateTemporaryBeside).
    static JoinedFile Create(const std::string& outputPath, const std::string& tag);
    // The unfinished joined file PartialJoinedName(outputPath), to go on with;
    // throws FileError when it is a link or not a regular file.
    static JoinedFile Resume(const std::string& outputPath);
    // The joined file that already has its name, from a join that ended before it
    // deleted what was left of its series; throws FileError as Resume does.
    static JoinedFile Named(const std::string& outputPath);

    JoinedFile(JoinedFile&& other) noexcept;
    JoinedFile& operator=(JoinedFile&&) = delete;
    JoinedFile(const JoinedFile&) = delete;
    JoinedFile& operator=(const JoinedFile&) = delete;
    // A temporary file that was neither finished nor kept is removed.
    ~JoinedFile();

    File& file() { return file_; }
    const std::string& path() const { return file_.path(); }
    bool partial() const { return state_ == State::Partial; }

    // Gives a temporary file the name PartialJoinedName and waits until that name is
    // on the disk: call it before the first split file is deleted into it.
    void KeepAsPartial();
    // Gives it the joined file's name, replacing whatever had that name (the file or
    // link itself): its bytes are on the disk first and its name after, so that a
    // join reports completion only of a file that a power cut keeps.
    void Finish();
    // Removes it now: it holds no byte that exists nowhere else.
    void Discard();

private:
    enum class State { Temporary, Partial, Done };
    JoinedFile(File file, std::string outputPath, State state)
        : file_(std::move(file)), output_(std::move(outputPath)), state_(state) {}

    File file_;
    std::string output_;
    State state_;
};

} // namespace kestrova
