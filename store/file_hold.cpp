#include "store/file_hold.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/error.h"
#include "store/lock.h"

namespace tarvo::store {

FileHold& FileHold::operator=(FileHold&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        kind_ = other.kind_;
        other.fd_ = -1;
    }
    return *this;
}

FileHold FileHold::try_hold(const std::string& path, Kind kind) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw StoreError("cannot open " + path + ": " + std::strerror(errno));
    FileHold h;
    h.kind_ = kind;
    bool ok = false;
    if (kind == Kind::Alone) {
        ok = try_lock(fd, LockKind::Write, lock_at::kOpenMode);
    } else if (try_lock(fd, LockKind::Read, lock_at::kOpenMode)) {
        // No record written (the file lock covers every record lock) and none appended.
        ok = try_lock(fd, LockKind::Write, lock_at::kFileStart, lock_at::kFileLength);
        if (ok && !try_lock(fd, LockKind::Write, lock_at::kHeader)) {
            unlock(fd, lock_at::kFileStart, lock_at::kFileLength);
            ok = false;
        }
        if (!ok) unlock(fd, lock_at::kOpenMode);
    }
    if (!ok) {
        ::close(fd);
        return h;
    }
    h.fd_ = fd;
    return h;
}

void FileHold::release() {
    if (fd_ < 0) return;
    // Closing the descriptor ends its open file description's locks.
    ::close(fd_);
    fd_ = -1;
}

}  // namespace tarvo::store
