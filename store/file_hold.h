// A table file held against the other users without opening it as a table, for the
// maintenance that copies or replaces whole files (backups, restores): the same locks a
// table open takes, so that every user of the table engine respects them, and they hold
// also for a file whose header is damaged.
#pragma once

#include <string>

namespace tarvo::store {

class [[nodiscard]] FileHold {
public:
    enum class Kind {
        NoWriters,  // a shared open with the whole file and the append lock: others may read
        Alone,      // the exclusive open: nobody else has the table open
    };
    FileHold() = default;
    ~FileHold() { release(); }
    FileHold(FileHold&& other) noexcept : fd_(other.fd_), kind_(other.kind_) { other.fd_ = -1; }
    FileHold& operator=(FileHold&& other) noexcept;
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    // One attempt on the existing file `path`; not held when another user is in the way.
    // Throws StoreError when the file cannot be opened.
    static FileHold try_hold(const std::string& path, Kind kind);
    bool held() const { return fd_ >= 0; }
    void release();

private:
    int fd_ = -1;
    Kind kind_ = Kind::NoWriters;
};

}  // namespace tarvo::store
