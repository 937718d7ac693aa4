// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/quota_disk.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrova::testing {

namespace {

// Serves a small file system held in memory over the kernel's FUSE protocol: a write beyond the
// quota is accepted, and its loss is told when the file is closed. The constructor mounts it and
// starts a thread, in which serve reads one request at a time and answer builds the reply under
// mutex_. names_ maps the names in the single folder to node numbers, and nodes_ holds the
// contents. A file handle is the node number too, so an open file outlives its name. The
// destructor unmounts, ends the thread and then closes the device.
constexpr std::uint64_t kFolder = FUSE_ROOT_ID;
// 131072 bytes, announced to the kernel in FUSE_INIT; the buffer in serve must stay larger than
// this.
constexpr std::uint32_t kMaxWrite = 128 << 10;

// Copies, because the bytes in a request need not be aligned for T. The caller must know that
// sizeof(T) bytes are there.
template <class T> T read(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T> void append(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

QuotaDisk::QuotaDisk(std::string folder, std::int64_t quotaBytes) : folder_(std::move(folder)), quota_(quotaBytes) {
    // The folder itself has a node but no entry in names_, so it must exist before the first
    // request asks for its attributes.
    nodes_[kFolder] = Node{"", S_IFDIR | 0777, nowNs(), false};
    if (::geteuid() != 0) {
        why_ = "mounting a file system needs root";
        return;
    }
    device_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device_ < 0) {
        why_ = std::string("cannot open /dev/fuse: ") + std::strerror(errno);
        return;
    }
    // rootmode is octal, a directory. default_permissions has the kernel check the modes, which is
    // why answer does not; allow_other lets in users other than the one who mounted.
    const std::string options = "fd=" + std::to_string(device_) +
                                ",rootmode=40000,user_id=0,group_id=0,default_permissions,allow_other";
    if (::mount("quotadisk", folder_.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why_ = std::string("cannot mount a FUSE file system here: ") + std::strerror(errno);
        return;
    }
    active_ = true;
    // Calls on the mount wait until this thread has answered the kernel's FUSE_INIT.
    server_ = std::thread([this] { serve(); });
}

QuotaDisk::~QuotaDisk() {
    // Detached, so that a file a failed test left open cannot keep it mounted;
    // closing the device then ends whatever still waits for an answer.
    if (active_) ::umount2(folder_.c_str(), MNT_DETACH);
    // serve sees this within about 50 ms, its poll timeout. The join comes before the close, so
    // that the thread never polls a closed descriptor.
    stop_ = true;
    if (server_.joinable()) server_.join();
    if (device_ >= 0) ::close(device_);
}

void QuotaDisk::serve() {
    // Room for the largest write and its headers, 131072 + 65536 = 196608 bytes; the kernel
    // refuses a read into a buffer that is too small.
    std::vector<char> buffer(kMaxWrite + (1 << 16));
    while (!stop_) {
        pollfd ready{device_, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0) continue; // nothing yet, or interrupted
        const ssize_t n = ::read(device_, buffer.data(), buffer.size());
        if (n < 0) {
            // ENOENT: a request taken back before it was read.
            if (errno == ENOENT || errno == EINTR || errno == EAGAIN) continue;
            return; // unmounted
        }
        if (static_cast<std::size_t>(n) < sizeof(fuse_in_header)) continue;
        std::string reply;
        bool answered;
        {
            // Held while the reply is built, not while waiting for the device.
            const std::lock_guard<std::mutex> lock(mutex_);
            answered = answer(buffer.data(), static_cast<std::size_t>(n), reply);
        }
        // A reply that fails with ENOENT is no longer awaited: nothing to do.
        if (answered && ::write(device_, reply.data(), reply.size()) < 0) continue;
    }
}

// Takes no lock, since answer calls it with mutex_ already held. Nodes without a name count too:
// an unlinked file is emptied, but counts again if an open handle writes to it.
std::int64_t QuotaDisk::stored() const {
    std::int64_t total = 0;
    for (const auto& [id, node] : nodes_) total += static_cast<std::int64_t>(node.data.size());
    return total;
}

// Each case leaves its payload in out or a negative errno in error, and the end puts the header
// before it. False means that no reply is to be sent.
bool QuotaDisk::answer(const char* request, std::size_t length, std::string& reply) {
    const auto in = read<fuse_in_header>(request);
    const char* body = request + sizeof in;
    const std::string_view text(body, length - sizeof in); // for the names in a request
    int error = 0;
    std::string out;

    // The node must exist, as at() throws otherwise.
    const auto attrOf = [&](std::uint64_t id) {
        const Node& node = nodes_.at(id);
        fuse_attr attr{};
        attr.ino = id;
        attr.size = node.data.size();
        // Rounded up to whole 512-byte blocks: 1000 bytes give 1511 / 512 = 2.
        attr.blocks = (node.data.size() + 511) / 512;
        attr.mtime = attr.ctime = attr.atime = static_cast<std::uint64_t>(node.modifiedNs / 1000000000);
        attr.mtimensec = attr.ctimensec = attr.atimensec = static_cast<std::uint32_t>(node.modifiedNs % 1000000000);
        attr.mode = node.mode;
        attr.nlink = S_ISDIR(node.mode) ? 2 : 1;
        attr.blksize = 4096;
        return attr;
    };
    // Nothing is cached: each question comes here.
    const auto entry = [&](std::uint64_t id) {
        // The validity times stay zero, which tells the kernel not to keep the answer.
        fuse_entry_out e{};
        e.nodeid = id;
        e.attr = attrOf(id);
        append(out, e);
    };
    const auto named = [&](std::size_t at) { return std::string(text.substr(at, text.find('\0', at) - at)); };
    const auto removeName = [&](const std::string& name) {
        const auto it = names_.find(name);
        if (it == names_.end()) return false;
        // The node itself stays, since an open handle may still use its number.
        nodes_[it->second].data.clear(); // its bytes are given back at once, open or not
        names_.erase(it);
        return true;
    };

    switch (in.opcode) {
    case FUSE_INIT: {
        const auto init = read<fuse_init_in>(body);
        fuse_init_out o{};
        o.major = FUSE_KERNEL_VERSION;
        // Both sides must speak the same minor version, so the lower one is taken.
        o.minor = std::min<std::uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
        o.max_readahead = init.max_readahead;
        o.max_background = 16;
        o.congestion_threshold = 12;
        o.max_write = kMaxWrite;
        o.time_gran = 1;
        append(out, o);
        break;
    }
    case FUSE_FORGET:
    case FUSE_BATCH_FORGET:
    case FUSE_INTERRUPT:
        // The kernel awaits no reply to these.
        return false;
    case FUSE_LOOKUP: {
        const auto it = names_.find(named(0));
        if (in.nodeid != kFolder || it == names_.end()) error = -ENOENT;
        else entry(it->second);
        break;
    }
    case FUSE_GETATTR:
    case FUSE_SETATTR: {
        // Checked first, because nodes_[...] would quietly create a missing node.
        if (!nodes_.count(in.nodeid)) {
            error = -ENOENT;
            break;
        }
        Node& node = nodes_[in.nodeid];
        if (in.opcode == FUSE_SETATTR) {
            const auto set = read<fuse_setattr_in>(body);
            // A longer length is filled with zeros; a shorter one gives bytes back to the quota.
            if (set.valid & FATTR_SIZE) node.data.resize(set.size);
            // Keeps the file type and replaces the permissions: 0100644 set to 0600 becomes
            // 0100600.
            if (set.valid & FATTR_MODE) node.mode = (node.mode & ~07777u) | (set.mode & 07777u);
            if (set.valid & FATTR_MTIME) node.modifiedNs = static_cast<std::int64_t>(set.mtime) * 1000000000 + set.mtimensec;
            // After the explicit time, so that the current time wins when both are asked for.
            if (set.valid & (FATTR_MTIME_NOW | FATTR_SIZE)) node.modifiedNs = nowNs();
        }
        fuse_attr_out o{};
        o.attr = attrOf(in.nodeid);
        append(out, o);
        break;
    }
    case FUSE_CREATE: {
        const auto create = read<fuse_create_in>(body);
        const std::string name = named(sizeof create);
        std::uint64_t id;
        // Without O_EXCL an existing file is opened with its contents. FUSE_INIT accepted no
        // flags, so the kernel sends a truncation as a FUSE_SETATTR of its own.
        if (const auto it = names_.find(name); it != names_.end()) {
            if (create.flags & O_EXCL) {
                error = -EEXIST;
                break;
            }
            id = it->second;
        } else {
            id = nextNode_++;
            nodes_[id] = Node{"", S_IFREG | (create.mode & 07777u & ~create.umask), nowNs(), false};
            names_[name] = id;
        }
        // The reply is the entry followed by the open result, in this order.
        entry(id);
        fuse_open_out o{};
        o.fh = id;
        append(out, o);
        break;
    }
    case FUSE_OPEN:
    case FUSE_OPENDIR: {
        fuse_open_out o{};
        o.fh = in.nodeid;
        append(out, o);
        break;
    }
    case FUSE_READ: {
        const auto r = read<fuse_read_in>(body);
        const std::string& data = nodes_[r.fh].data;
        // At or past the end the payload stays empty, which means end of file; the test also keeps
        // substr from throwing. Of 10 bytes, a read of 4 at offset 8 returns 2.
        if (r.offset < data.size()) out = data.substr(r.offset, r.size);
        break;
    }
    case FUSE_WRITE: {
        const auto w = read<fuse_write_in>(body);
        Node& node = nodes_[w.fh];
        const auto end = static_cast<std::int64_t>(w.offset + w.size);
        // Overwriting costs nothing: 4096 bytes written at 2048 into a file of 4096 end at 6144
        // and grow it by 2048.
        const std::int64_t growth = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(node.data.size()));
        // Taken all the same; the close tells.
        if (stored() + growth > quota_) {
            // The whole write is dropped, even the part that would have fitted.
            node.lostWrites = true;
        } else {
            if (growth > 0) node.data.resize(static_cast<std::size_t>(end));
            node.data.replace(w.offset, w.size, body + sizeof w, w.size);
            node.modifiedNs = nowNs();
        }
        fuse_write_out o{};
        // The full size is reported for a dropped write too, so the writer sees success.
        o.size = w.size;
        append(out, o);
        break;
    }
    case FUSE_FLUSH: {
        Node& node = nodes_[read<fuse_flush_in>(body).fh];
        // Sent at a close. The mark is cleared after it is reported, so the next close succeeds
        // unless more writes were lost.
        if (node.lostWrites) error = -EDQUOT;
        node.lostWrites = false;
        break;
    }
    case FUSE_READDIR: {
        const auto r = read<fuse_read_in>(body);
        std::vector<std::pair<std::string, std::uint64_t>> all{{".", kFolder}, {"..", kFolder}};
        for (const auto& [name, id] : names_) all.emplace_back(name, id);
        // The offset is the index to go on from, and d.off names the next one: after entries 0 to
        // 2 the kernel asks again with 3.
        for (std::size_t i = r.offset; i < all.size(); ++i) {
            // Records are padded to 8 bytes: 24 fixed bytes and a name of 3 give 27, rounded up to
            // 32.
            const std::size_t size = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + all[i].first.size());
            if (out.size() + size > r.size) break;
            std::string record(size, '\0');
            fuse_dirent d{};
            d.ino = all[i].second;
            d.off = i + 1;
            d.namelen = static_cast<std::uint32_t>(all[i].first.size());
            d.type = i < 2 ? DT_DIR : DT_REG;
            std::memcpy(record.data(), &d, FUSE_NAME_OFFSET);
            std::memcpy(record.data() + FUSE_NAME_OFFSET, all[i].first.data(), all[i].first.size());
            out += record;
        }
        break;
    }
    case FUSE_UNLINK:
        if (!removeName(named(0))) error = -ENOENT;
        break;
    case FUSE_RENAME:
    case FUSE_RENAME2: {
        // The two requests differ in the length of the fixed part before the names.
        const std::size_t at = in.opcode == FUSE_RENAME ? sizeof(fuse_rename_in) : sizeof(fuse_rename2_in);
        const std::uint32_t flags = in.opcode == FUSE_RENAME ? 0 : read<fuse_rename2_in>(body).flags;
        const std::string from = named(at);
        // The second name starts after the first and its closing zero byte.
        const std::string to = named(at + from.size() + 1);
        const auto it = names_.find(from);
        if (it == names_.end()) error = -ENOENT;
        else if (flags & ~RENAME_NOREPLACE) error = -EINVAL;
        else if ((flags & RENAME_NOREPLACE) && names_.count(to)) error = -EEXIST;
        if (error || from == to) break;
        // Taken before the erase, which makes the iterator invalid.
        const std::uint64_t id = it->second;
        names_.erase(it);
        // A file that is replaced gives its bytes back, like a deleted one.
        removeName(to);
        names_[to] = id;
        break;
    }
    case FUSE_STATFS: {
        // Plenty of room, as the server sees it: the quota shows only at a close.
        fuse_statfs_out o{};
        // In blocks of 4096 bytes: 4 GiB in all, 2 GiB free.
        o.st.blocks = 1 << 20;
        o.st.bfree = o.st.bavail = 1 << 19;
        o.st.files = 1 << 20;
        o.st.ffree = 1 << 19;
        o.st.bsize = o.st.frsize = 4096;
        o.st.namelen = 255;
        append(out, o);
        break;
    }
    case FUSE_RELEASE:
    case FUSE_RELEASEDIR:
    case FUSE_FSYNC:
    case FUSE_FSYNCDIR:
    case FUSE_ACCESS:
    case FUSE_DESTROY:
        // Success without a payload. An fsync does not report lost writes either; that is left to
        // FUSE_FLUSH.
        break;
    default:
        error = -ENOSYS; // the kernel does without: extended attributes, links, folders
    }
    // An error reply is the header alone.
    if (error) out.clear();
    // The length includes the header, 16 + 8 = 24 for a write, and unique lets the kernel match
    // the reply to its request.
    const fuse_out_header header{static_cast<std::uint32_t>(sizeof(fuse_out_header) + out.size()), error, in.unique};
    reply.clear();
    append(reply, header);
    reply += out;
    return true;
}

} // namespace kestrova::testing
