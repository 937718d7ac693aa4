/*
 * Carries a joined file by renames from its temporary name to the partial or final one; the state
 * tells the destructor whether the file may still be unlinked.
 */
#include "core/joined_file.h"

#include <unistd.h>

namespace kestrova {

std::string PartialJoinedName(const std::string& outputPath) { return outputPath + ".partial"; }

JoinedFile JoinedFile::Create(const std::string& outputPath, const std::string& tag) {
    return JoinedFile(File::CreateTemporaryBeside(outputPath, tag), outputPath, State::Temporary);
}

JoinedFile JoinedFile::Resume(const std::string& outputPath) {
    return JoinedFile(File::OpenExistingRegular(PartialJoinedName(outputPath)), outputPath, State::Partial);
}

JoinedFile::JoinedFile(JoinedFile&& other) noexcept
    : file_(std::move(other.file_)), output_(std::move(other.output_)), state_(other.state_) {
    // Keeps the moved-from object's destructor from unlinking the file that now belongs to this
    // one.
    other.state_ = State::Done;
}

JoinedFile::~JoinedFile() {
    // Ours alone and worth nothing: its split files are all still there.
    if (state_ == State::Temporary) (void)::unlink(file_.path().c_str());
}

void JoinedFile::KeepAsPartial() {
    if (state_ != State::Temporary) return;
    file_.Rename(PartialJoinedName(output_));
    // Set before the folder sync, so that a throw there cannot lead the destructor to unlink the
    // file.
    state_ = State::Partial;
    SyncFolderOf(output_);
}

void JoinedFile::Finish(bool durable) {
    // Bytes before name: otherwise a power cut could leave the final name on incomplete data.
    if (durable) file_.SyncData();
    file_.Rename(output_);
    state_ = State::Done;
    if (durable) SyncFolderOf(output_);
    file_.Close();
}

void JoinedFile::Discard() {
    if (state_ == State::Done) return;
    DeleteFile(file_.path());
    // Not reached if the delete throws, so a temporary file is then still unlinked by the
    // destructor.
    state_ = State::Done;
}

} // namespace kestrova
