// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The temporary file a copy is writing, published where a signal handler can
// read it: a program that must end at once deletes it on its way out instead of
// leaving it (hundreds of megabytes) for the next run of its series.
#pragma once

#include <cstddef>
#include <string>

namespace kestrova {

// Publishes `path` as the temporary file being written, one at a time in the
// process; call it before the file is created. A path longer than the room kept
// for it (4095 bytes) withdraws the one published instead.
void PublishTemporary(const std::string& path) noexcept;

// Withdraws the published path: call it once the file has its final name or is gone.
void WithdrawTemporary() noexcept;

// Where several temporary files are written at once (the recovery files, or the
// split files they rebuild), each is published in a slot of its own, beside the
// one of PublishTemporary.
inline constexpr std::size_t kTemporarySlots = 16;
// The same as PublishTemporary for slot `slot` (below kTemporarySlots; others are ignored).
void PublishTemporaryIn(std::size_t slot, const std::string& path) noexcept;
// A function that publishes in slot `slot`, for File::CreateTemporaryBeside.
using Publisher = void (*)(const std::string&) noexcept;
Publisher PublisherFor(std::size_t slot) noexcept;
// Withdraws the path published in every slot.
void WithdrawTemporaries() noexcept;

// Publishes a folder (with its trailing "/") and the start of the names of the
// temporary files a run keeps there, whole, while it waits for the disk: a
// program that must end at once deletes each file there whose name starts so and
// ends in ".tmp". One folder at a time in the process; a folder path longer than
// the room kept for it withdraws the one published instead.
void PublishTemporaryFolder(const std::string& folder, const std::string& namePrefix) noexcept;
void WithdrawTemporaryFolder() noexcept;

// Deletes the published temporary files, if any are published, and the temporary
// files of the published folder. Safe in a signal
// handler, on any thread: it only reads what Publish wrote and calls unlink.
void DeletePublishedTemporary() noexcept;

} // namespace kestrova
