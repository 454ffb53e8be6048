// The lock that serialises the saves and loads of one client across terminals: an OFD
// lock on one byte of JOURNAL/CLIENTES.LCK in the data folder, chosen by the CPF (two
// CPFs on one byte only wait for each other). A journal exists only while its writer
// holds that lock, or after its writer died: holding the lock, a journal found is an
// unfinished one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/operator.h"

namespace tarvo::declarations {

// The status line while another terminal holds a client's lock.
inline constexpr const char* kWaitClient = "Aguardando outro Terminal carregar dados...";

// The lock that serialises the saves and loads of one client. Released when destroyed.
class [[nodiscard]] ClientLock {
public:
    ClientLock() = default;
    ~ClientLock() { release(); }
    ClientLock(ClientLock&& other) noexcept : fd_(other.fd_), offset_(other.offset_), length_(other.length_) {
        other.fd_ = -1;
    }
    ClientLock& operator=(ClientLock&& other) noexcept;
    ClientLock(const ClientLock&) = delete;
    ClientLock& operator=(const ClientLock&) = delete;

    // One attempt.
    static ClientLock try_acquire(const std::string& data_folder, const std::string& cpf);
    // Waits (showing `waiting` on the status line) until it has the lock; an invalid lock
    // when the operator pressed Esc.
    static ClientLock acquire(const std::string& data_folder, const std::string& cpf, Operator& op,
                              const std::string& waiting);
    // The lock under which the unfinished groups' journals are read and rewritten (byte 0 of
    // the file, which no CPF picks): held briefly, by whoever completes a member of a group.
    static ClientLock acquire_groups(const std::string& data_folder, Operator& op, const std::string& waiting);
    // Every client's lock and the groups' at once: no save, load, group or operation of the
    // folder runs while it is held (backups and restores of the folder's tables). One attempt.
    static ClientLock try_acquire_folder(const std::string& data_folder);
    bool held() const { return fd_ >= 0; }
    void release();
    // The byte a CPF's lock takes (two clients on one byte share their lock).
    static std::int64_t offset_of(const std::string& cpf);

private:
    static ClientLock try_at(const std::string& data_folder, std::int64_t offset, std::int64_t length = 1);
    static ClientLock wait_at(const std::string& data_folder, std::int64_t offset, Operator& op,
                              const std::string& waiting);
    int fd_ = -1;
    std::int64_t offset_ = 0;
    std::int64_t length_ = 1;
};

// The locks of several clients taken together, each byte once, in the order of their
// bytes (two terminals taking overlapping sets cannot each hold what the other waits for).
class [[nodiscard]] ClientLocks {
public:
    // `already` is a byte the caller holds through a lock of its own (0: none).
    static ClientLocks try_acquire(const std::string& data_folder, const std::vector<std::string>& cpfs,
                                   std::int64_t already = 0);
    static ClientLocks acquire(const std::string& data_folder, const std::vector<std::string>& cpfs, Operator& op,
                               const std::string& waiting);
    bool held() const { return held_; }

private:
    std::vector<ClientLock> locks_;
    bool held_ = false;
};

}  // namespace tarvo::declarations
