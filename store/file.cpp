#include "store/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "core/text.h"
#include "store/error.h"

namespace tarvo::store {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int err = errno) {
    throw StoreError(what + " " + path + ": " + std::strerror(err));
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper_char(static_cast<unsigned char>(a[i])) != upper_char(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

File File::open(const std::string& path, bool writable) {
    File f;
    f.fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (f.fd_ < 0) fail("cannot open", path);
    f.path_ = path;
    return f;
}

File File::create_new(const std::string& path) {
    File f;
    f.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (f.fd_ < 0) fail("cannot create", path);
    f.path_ = path;
    return f;
}

std::size_t File::read_at(std::uint64_t offset, void* buffer, std::size_t n) const {
    std::size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < n) {
        ssize_t r = ::pread(fd_, p + done, n - done, off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            fail("cannot read", path_);
        }
        if (r == 0) break;
        done += std::size_t(r);
    }
    return done;
}

void File::read_exact(std::uint64_t offset, void* buffer, std::size_t n) const {
    if (read_at(offset, buffer, n) != n)
        throw StoreError("file " + path_ + " is shorter than expected (damaged)");
}

void File::write_at(std::uint64_t offset, const void* data, std::size_t n) {
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(data);
    while (done < n) {
        ssize_t r = ::pwrite(fd_, p + done, n - done, off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", path_);
        }
        done += std::size_t(r);
    }
}

std::uint64_t File::size() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) fail("cannot examine", path_);
    return std::uint64_t(st.st_size);
}

void File::sync() {
    if (::fsync(fd_) != 0) fail("cannot write to disk", path_);
}

void File::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool File::is_file_at(const std::string& path) const {
    struct stat a, b;
    if (::fstat(fd_, &a) != 0 || ::stat(path.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void BufferedWriter::write(std::string_view data) {
    buffer_.append(data);
    if (buffer_.size() >= (1u << 20)) flush();
}

void BufferedWriter::flush() {
    if (buffer_.empty()) return;
    file_.write_at(offset_, buffer_.data(), buffer_.size());
    offset_ += buffer_.size();
    buffer_.clear();
}

std::string folder_of(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string with_upper_name(const std::string& path) {
    auto slash = path.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, start) + UPPER(path.substr(start));
}

std::string with_default_extension(const std::string& path, std::string_view ext) {
    if (name_of(path).find('.') != std::string::npos) return path;
    return path + std::string(ext);
}

std::string base_name(const std::string& path) {
    std::string name = name_of(path);
    auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// The entries of `path`'s folder whose names match its name without regard to case.
std::vector<std::string> same_named_entries(const std::string& path) {
    std::vector<std::string> out;
    const std::string folder = folder_of(path);
    const std::string name = name_of(path);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return out;
    while (dirent* e = ::readdir(dir))
        if (same_name_ignoring_case(e->d_name, name)) out.push_back(join_path(folder, e->d_name));
    ::closedir(dir);
    return out;
}

// What an entry is when it is not a plain file ("" for a plain file or none).
std::string entry_kind(const std::string& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) {
        struct stat link;
        return ::lstat(p.c_str(), &link) == 0 ? "a link to nothing" : "";
    }
    if (S_ISREG(st.st_mode)) return "";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a named pipe (FIFO)";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    return "not a plain file";
}

}  // namespace

std::string find_file(const std::string& path) {
    if (file_exists(path)) return path;
    for (const std::string& candidate : same_named_entries(path))
        if (file_exists(candidate)) return candidate;
    return "";
}

std::string not_a_file(const std::string& path) {
    if (file_exists(path)) return "";
    if (std::string k = entry_kind(path); !k.empty()) return k;
    std::string found;
    for (const std::string& candidate : same_named_entries(path)) {
        if (file_exists(candidate)) return "";
        if (found.empty()) found = entry_kind(candidate);
    }
    return found;
}

std::string temp_path_for(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

void remove_leftovers(const std::string& path) {
    const std::string folder = folder_of(path);
    const std::string prefix = UPPER(name_of(path)) + ".TMP";
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    std::vector<std::string> found;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = UPPER(e->d_name);
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        // What follows is "<pid>_<n>".
        const std::string rest = name.substr(prefix.size());
        const auto underscore = rest.find('_');
        if (underscore == std::string::npos || underscore == 0 || underscore + 1 == rest.size()) continue;
        if (rest.find_first_not_of("0123456789_") != std::string::npos) continue;
        found.push_back(join_path(folder, e->d_name));
    }
    ::closedir(dir);
    for (const std::string& f : found) remove_file(f);
}

void sync_folder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("cannot open folder", folder);
    int r = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (r != 0 && err != EINVAL) fail("cannot write folder to disk", folder, err);
}

void replace_file(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) fail("cannot replace", to);
    sync_folder(folder_of(to));
}

bool rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return false;
        fail("cannot create", to);
    }
    sync_folder(folder_of(to));
    return true;
}

void remove_file(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail("cannot delete", path);
}

bool write_file_atomically(const std::string& path, std::string_view data, bool replace, bool durable) {
    const std::string temp = temp_path_for(path);
    try {
        File f = File::create_new(temp);
        f.write_at(0, data);
        if (durable) f.sync();
        f.close();
        if (replace) {
            if (durable) {
                replace_file(temp, path);
            } else if (::rename(temp.c_str(), path.c_str()) != 0) {
                fail("cannot replace", path);
            }
            return true;
        }
        if (rename_no_replace(temp, path)) return true;
        remove_file(temp);
        return false;
    } catch (...) {
        remove_file(temp);
        throw;
    }
}

void sync_files(const std::vector<std::string>& paths) {
    // One fsync waits for a commit of the file system; fsyncs that are waiting together
    // share one, so the files are handed to a few threads at once.
    std::vector<std::string> errors(paths.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            const int fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                if (errno != ENOENT) errors[i] = std::string("cannot open ") + paths[i] + ": " + std::strerror(errno);
                continue;
            }
            if (::fsync(fd) != 0) errors[i] = std::string("cannot write to disk ") + paths[i] + ": " + std::strerror(errno);
            ::close(fd);
        }
    };
    const std::size_t workers = std::min<std::size_t>(paths.size(), 16);
    std::vector<std::thread> threads;
    for (std::size_t k = 1; k < workers; ++k) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    for (const std::string& e : errors)
        if (!e.empty()) throw StoreError(e);
}

}  // namespace tarvo::store
