#pragma once

#include <cstdint>

namespace pelorin {

// What tells one state of a file from another without reading it: the file
// itself (device, inode) and its size and times. The change time is part of
// it because a rewrite that puts the modification time back still moves it.
struct FileIdentity {
    std::uint64_t dev = 0, ino = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSec = 0, mtimeNsec = 0;
    std::int64_t ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the open file `fd`; false when it cannot be taken or the
// descriptor is not a regular file.
bool IdentityOfDescriptor(int fd, FileIdentity& id);

}  // namespace pelorin
