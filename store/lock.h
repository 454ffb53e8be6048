// Byte-range locks of the table files: Linux open-file-description locks at the
// conventional xBase offsets beyond end of file. OFD locks belong to the open file,
// so two handles of one process exclude each other as two processes do, and closing
// another descriptor of the same file does not drop them.
#pragma once

#include <cstdint>

namespace tarvo::store {

namespace lock_at {
constexpr std::int64_t kOpenMode = 0x7FFFFFFF;    // read lock = shared open, write lock = exclusive
constexpr std::int64_t kHeader = 0x7FFFFFFE;      // header / append
constexpr std::int64_t kFileStart = 0x77FFFFFF;   // whole file: covers every record lock
constexpr std::int64_t kFileLength = 0x07FFFFFF;
constexpr std::int64_t kIndex = 0x7FFFFFFE;       // in the .CDX: write while changing, read while reading
constexpr std::int64_t record(std::uint32_t recno) { return kHeader - std::int64_t(recno); }
}  // namespace lock_at

enum class LockKind { Read, Write };

// One attempt; false when another open file holds a conflicting lock.
[[nodiscard]] bool try_lock(int fd, LockKind kind, std::int64_t start, std::int64_t length = 1);
// Waits for the lock: only for the short internal locks (index pages, memo appends).
void wait_lock(int fd, LockKind kind, std::int64_t start, std::int64_t length = 1);
void unlock(int fd, std::int64_t start, std::int64_t length = 1);

}  // namespace tarvo::store
