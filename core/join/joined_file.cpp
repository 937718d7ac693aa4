// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/join/joined_file.h"

#include "core/platform/published_temporary.h"

#include <cerrno>
#include <unistd.h>

namespace kestrova {

namespace {

// Waits until the name `name` of `file` is on the disk. A folder that the user
// may write in but not read cannot be opened to wait on; the wait for the
// whole file system then covers the name too.
void syncNameOf(File& file, const std::string& name) {
    try {
        SyncFolderOf(name);
    } catch (const FileError& e) {
        if (e.code() != EACCES) throw;
        file.SyncFileSystem();
    }
}

} // namespace

JoinedFile JoinedFile::Create(const std::string& outputPath, const std::string& tag) {
    // Published while it has its temporary name, for a program that must end at once
    // to delete it.
    return JoinedFile(File::CreateTemporaryBeside(outputPath, tag, PublishTemporary), outputPath, State::Temporary);
}

JoinedFile JoinedFile::Resume(const std::string& outputPath) {
    return JoinedFile(File::OpenExistingRegular(PartialJoinedName(outputPath)), outputPath, State::Partial);
}

JoinedFile JoinedFile::Named(const std::string& outputPath) {
    return JoinedFile(File::OpenExistingRegular(outputPath), outputPath, State::Partial);
}

JoinedFile::JoinedFile(JoinedFile&& other) noexcept
    : file_(std::move(other.file_)), output_(std::move(other.output_)), state_(other.state_) {
    other.state_ = State::Done;
}

JoinedFile::~JoinedFile() {
    if (state_ != State::Temporary) return;
    // Ours alone and worth nothing: its split files are all still there.
    (void)::unlink(file_.path().c_str());
    WithdrawTemporary();
}

void JoinedFile::KeepAsPartial() {
    if (state_ != State::Temporary) return;
    file_.Rename(PartialJoinedName(output_));
    state_ = State::Partial;
    // It holds the only copy of split files from now on: never deleted on the way out.
    WithdrawTemporary();
    syncNameOf(file_, output_);
}

void JoinedFile::Finish() {
    file_.SyncData();
    if (file_.path() != output_) file_.Rename(output_);
    state_ = State::Done;
    WithdrawTemporary();
    syncNameOf(file_, output_);
    file_.Close();
}

void JoinedFile::Discard() {
    if (state_ == State::Done) return;
    DeleteFile(file_.path());
    state_ = State::Done;
    WithdrawTemporary();
}

} // namespace kestrova
