// Plain file access for the table engine: positioned reads and writes that report
// failures, case-insensitive lookup of table files, and atomic replacement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::store {

class File {
public:
    File() = default;
    ~File() { close(); }
    File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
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
    void sync();
    void close();
    // Whether `path` names the very file this handle has open (same device and inode).
    bool is_file_at(const std::string& path) const;

private:
    int fd_ = -1;
    std::string path_;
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

std::string folder_of(const std::string& path);  // "" for a bare name, else without the trailing '/'
std::string name_of(const std::string& path);    // the last component
std::string join_path(const std::string& folder, const std::string& name);
// The path with its last component in upper case (the names this system creates).
std::string with_upper_name(const std::string& path);
// The path with `ext` (".DBF") added when its name has no extension.
std::string with_default_extension(const std::string& path, std::string_view ext);
// The file's name without folder and extension ("IMP0921" for "x/imp0921.dbf").
std::string base_name(const std::string& path);

// The existing file that `path` names, its name matched without regard to case in its
// folder (a file written as "imp0921.dbf" answers "IMP0921.DBF"); "" when none.
std::string find_file(const std::string& path);
bool file_exists(const std::string& path);
// What the entry that `path` names (its name matched without regard to case) is when it
// is not a plain file: "a folder", "a named pipe (FIFO)", ...; "" when it is a plain file
// or there is none.
std::string not_a_file(const std::string& path);

// A fresh name beside `path` for a file being prepared to replace it.
std::string temp_path_for(const std::string& path);
// Deletes the files temp_path_for(path) made that a crash left behind (the caller holds
// what guards `path`, so none of them is still being written).
void remove_leftovers(const std::string& path);
void sync_folder(const std::string& folder);
// Renames `from` over `to` and makes the change durable (fsync of the folder).
void replace_file(const std::string& from, const std::string& to);
// Renames `from` to `to` unless `to` exists; false when it does. Durable.
[[nodiscard]] bool rename_no_replace(const std::string& from, const std::string& to);
void remove_file(const std::string& path);  // no error when it is already gone
// Writes a whole file beside `path`, syncs it and renames it into place (over an
// existing file when `replace`; otherwise false, nothing written, when one exists).
// Without `durable` nothing is synced: the rename still makes the change all or nothing
// for a crash of the process (scratch files such as the working copies).
[[nodiscard]] bool write_file_atomically(const std::string& path, std::string_view data, bool replace = true,
                           bool durable = true);
// Makes the files' contents durable (fsync of each), the calls issued together so that
// the file system commits them in one go; throws StoreError naming the first failure.
// A file no longer there is skipped (replaced or removed meanwhile: its replacement was
// synced by whoever replaced it).
void sync_files(const std::vector<std::string>& paths);

}  // namespace tarvo::store
