#include "store/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/error.h"

namespace tarvo::store {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int err = errno) {
    throw StoreError(cp(what) + " " + path + ": " + system_reason(err), err);
}

}  // namespace

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        dev_ = other.dev_;
        ino_ = other.ino_;
        identified_ = other.identified_;
        other.fd_ = -1;
        other.identified_ = false;
    }
    return *this;
}

File File::open(const std::string& path, bool writable) {
    File f;
    f.fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (f.fd_ < 0) fail("não foi possível abrir", path);
    f.path_ = path;
    return f;
}

File File::create_new(const std::string& path) {
    File f;
    f.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (f.fd_ < 0) fail("não foi possível criar", path);
    f.path_ = path;
    note_changed(path);
    return f;
}

std::size_t File::read_at(std::uint64_t offset, void* buffer, std::size_t n) const {
    std::size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < n) {
        ssize_t r = ::pread(fd_, p + done, n - done, off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            fail("não foi possível ler", path_);
        }
        if (r == 0) break;
        done += std::size_t(r);
    }
    return done;
}

void File::read_exact(std::uint64_t offset, void* buffer, std::size_t n) const {
    if (read_at(offset, buffer, n) != n)
        throw StoreError(cp("o arquivo ") + path_ + cp(" é mais curto do que deveria (danificado)"));
}

void File::write_at(std::uint64_t offset, const void* data, std::size_t n) {
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(data);
    while (done < n) {
        ssize_t r = ::pwrite(fd_, p + done, n - done, off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            fail("não foi possível gravar", path_);
        }
        done += std::size_t(r);
    }
}

std::uint64_t File::size() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) fail("não foi possível examinar", path_);
    return std::uint64_t(st.st_size);
}

File::State File::state(bool from_server) const {
    struct statx st;
    const int flags = AT_EMPTY_PATH | (from_server ? AT_STATX_FORCE_SYNC : AT_STATX_SYNC_AS_STAT);
    if (::statx(fd_, "", flags, STATX_SIZE | STATX_MTIME, &st) != 0) fail("não foi possível examinar", path_);
    return {std::uint64_t(st.stx_size), std::int64_t(st.stx_mtime.tv_sec) * 1000000000 + st.stx_mtime.tv_nsec};
}

void File::truncate(std::uint64_t size) {
    if (::ftruncate(fd_, off_t(size)) != 0) fail("não foi possível gravar", path_);
}

void File::sync() {
    if (::fsync(fd_) != 0) fail("não foi possível gravar no disco", path_);
}

void File::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    identified_ = false;
}

bool File::is_file_at(const std::string& path) const {
    if (!identified_) {
        struct stat a;
        if (::fstat(fd_, &a) != 0) return false;
        dev_ = std::uint64_t(a.st_dev);
        ino_ = std::uint64_t(a.st_ino);
        identified_ = true;
    }
    struct stat b;
    if (::stat(path.c_str(), &b) != 0) return false;
    return dev_ == std::uint64_t(b.st_dev) && ino_ == std::uint64_t(b.st_ino);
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

}  // namespace tarvo::store
