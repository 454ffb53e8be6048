// Plain file access for the table engine: positioned reads and writes that report
// failures. The file names are in names.h, durable whole-file changes in durable.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/names.h"

namespace tarvo::store {

class File {
public:
    File() = default;
    ~File() { close(); }
    File(File&& other) noexcept
        : fd_(other.fd_), path_(std::move(other.path_)), dev_(other.dev_), ino_(other.ino_), identified_(other.identified_) {
        other.fd_ = -1;
        other.identified_ = false;
    }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing file for reading and writing (or reading only); throws StoreError.
    static File open(const std::string& path, bool writable = true);
    // Creates a new file; throws when it exists or cannot be created.
    static File create_new(const std::string& path);

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // After the file was renamed: the name it now has.
    void set_path(std::string path) { path_ = std::move(path); }

    // Reads up to n bytes at offset; fewer only at end of file.
    std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t n) const;
    // Reads exactly n bytes or throws StoreError.
    void read_exact(std::uint64_t offset, void* buffer, std::size_t n) const;
    void write_at(std::uint64_t offset, const void* data, std::size_t n);
    void write_at(std::uint64_t offset, std::string_view data) { write_at(offset, data.data(), data.size()); }
    std::uint64_t size() const;
    // The file's size and time of last change (nanoseconds since the epoch). With
    // `from_server` a network file system is asked afresh instead of answering from what it
    // cached.
    struct State {
        std::uint64_t size = 0;
        std::int64_t mtime_ns = 0;
    };
    State state(bool from_server = false) const;
    void truncate(std::uint64_t size);
    void sync();
    void close();
    // Whether `path` names the very file this handle has open (same device and inode; the
    // open file's own are read once).
    bool is_file_at(const std::string& path) const;

private:
    int fd_ = -1;
    std::string path_;
    mutable std::uint64_t dev_ = 0, ino_ = 0;
    mutable bool identified_ = false;
};

// Collects sequential writes into large blocks.
class BufferedWriter {
public:
    explicit BufferedWriter(File& file, std::uint64_t offset = 0) : file_(file), offset_(offset) {}
    ~BufferedWriter() = default;
    void write(std::string_view data);
    void write(const void* data, std::size_t n) { write(std::string_view(static_cast<const char*>(data), n)); }
    void flush();
    std::uint64_t offset() const { return offset_ + buffer_.size(); }

private:
    File& file_;
    std::uint64_t offset_;
    std::string buffer_;
};

}  // namespace tarvo::store
