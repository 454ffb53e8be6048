#include "declarations/client_lock.h"

#include <map>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "declarations/data_tables.h"
#include "declarations/journal_format.h"
#include "declarations/record_image.h"
#include "store/error.h"
#include "store/lock.h"
#include "store/names.h"

namespace tarvo::declarations {
namespace {

constexpr const char* kLockFile = "CLIENTES.LCK";

constexpr std::int64_t kLockBytes = 2000000000;  // the CPFs' bytes are 1 ... this

std::int64_t lock_offset(const std::string& cpf) {
    // The CPF's number picks the byte (two CPFs on one byte only wait for each other).
    std::uint64_t n = 0;
    for (unsigned char c : cpf) n = n * 31 + (c >= '0' && c <= '9' ? c - '0' : c);
    return 1 + std::int64_t(n % std::uint64_t(kLockBytes));
}

}  // namespace

ClientLock& ClientLock::operator=(ClientLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        offset_ = other.offset_;
        length_ = other.length_;
        other.fd_ = -1;
    }
    return *this;
}

ClientLock ClientLock::try_at(const std::string& data_folder, std::int64_t offset, std::int64_t length) {
    ensure_journal_folder(data_folder);
    const std::string path = store::join_path(journal_folder(data_folder), kLockFile);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw store::StoreError("cannot open " + path + ": " + std::strerror(errno));
    ClientLock lock;
    lock.offset_ = offset;
    lock.length_ = length;
    if (!store::try_lock(fd, store::LockKind::Write, lock.offset_, lock.length_)) {
        ::close(fd);
        return lock;
    }
    lock.fd_ = fd;
    return lock;
}

ClientLock ClientLock::wait_at(const std::string& data_folder, std::int64_t offset, Operator& op,
                               const std::string& waiting) {
    auto wait = wait_on_status_line(op, waiting);
    bool waited = false;
    for (;;) {
        ClientLock lock = try_at(data_folder, offset);
        if (lock.held()) {
            if (waited) op.status("");
            return lock;
        }
        waited = true;
        if (!wait()) {
            op.status("");
            return lock;
        }
    }
}

ClientLock ClientLock::try_acquire(const std::string& data_folder, const std::string& cpf) {
    return try_at(data_folder, lock_offset(stored_cpf(cpf)));
}

ClientLock ClientLock::acquire(const std::string& data_folder, const std::string& cpf, Operator& op,
                               const std::string& waiting) {
    return wait_at(data_folder, lock_offset(stored_cpf(cpf)), op, waiting);
}

ClientLock ClientLock::acquire_groups(const std::string& data_folder, Operator& op, const std::string& waiting) {
    return wait_at(data_folder, 0, op, waiting);
}

ClientLock ClientLock::try_acquire_folder(const std::string& data_folder) {
    return try_at(data_folder, 0, 1 + kLockBytes);
}

std::int64_t ClientLock::offset_of(const std::string& cpf) { return lock_offset(stored_cpf(cpf)); }

namespace {

// The CPFs in the order of their bytes, one CPF a byte, without the byte `already`.
std::vector<std::string> by_byte(const std::vector<std::string>& cpfs, std::int64_t already) {
    std::map<std::int64_t, std::string> bytes;
    for (const std::string& cpf : cpfs) {
        const std::int64_t b = ClientLock::offset_of(cpf);
        if (b != already) bytes.emplace(b, cpf);
    }
    std::vector<std::string> out;
    for (const auto& [b, cpf] : bytes) out.push_back(cpf);
    return out;
}

}  // namespace

ClientLocks ClientLocks::try_acquire(const std::string& data_folder, const std::vector<std::string>& cpfs,
                                     std::int64_t already) {
    ClientLocks out;
    for (const std::string& cpf : by_byte(cpfs, already)) {
        ClientLock lock = ClientLock::try_acquire(data_folder, cpf);
        if (!lock.held()) {
            out.locks_.clear();
            return out;
        }
        out.locks_.push_back(std::move(lock));
    }
    out.held_ = true;
    return out;
}

ClientLocks ClientLocks::acquire(const std::string& data_folder, const std::vector<std::string>& cpfs, Operator& op,
                                 const std::string& waiting) {
    ClientLocks out;
    for (const std::string& cpf : by_byte(cpfs, 0)) {
        ClientLock lock = ClientLock::acquire(data_folder, cpf, op, waiting);
        if (!lock.held()) {
            out.locks_.clear();
            return out;
        }
        out.locks_.push_back(std::move(lock));
    }
    out.held_ = true;
    return out;
}

void ClientLock::release() {
    if (fd_ < 0) return;
    store::unlock(fd_, offset_, length_);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace tarvo::declarations
