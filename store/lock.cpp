#include "store/lock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "store/error.h"

namespace tarvo::store {
namespace {

int set_lock(int fd, int cmd, short type, std::int64_t start, std::int64_t length) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    fl.l_pid = 0;  // required by OFD locks
    int r;
    do r = ::fcntl(fd, cmd, &fl);
    while (r != 0 && errno == EINTR && cmd == F_OFD_SETLKW);
    return r;
}

[[noreturn]] void fail() {
    const int err = errno;
    throw StoreError(cp("não foi possível bloquear: ") + system_reason(err), err);
}

}  // namespace

bool try_lock(int fd, LockKind kind, std::int64_t start, std::int64_t length) {
    if (set_lock(fd, F_OFD_SETLK, kind == LockKind::Read ? F_RDLCK : F_WRLCK, start, length) == 0) return true;
    if (errno == EAGAIN || errno == EACCES || errno == EINTR) return false;
    fail();
}

void wait_lock(int fd, LockKind kind, std::int64_t start, std::int64_t length) {
    if (set_lock(fd, F_OFD_SETLKW, kind == LockKind::Read ? F_RDLCK : F_WRLCK, start, length) != 0) fail();
}

void unlock(int fd, std::int64_t start, std::int64_t length) {
    if (set_lock(fd, F_OFD_SETLK, F_UNLCK, start, length) != 0) fail();
}

}  // namespace tarvo::store
