#include "utilities/email_password.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace tarvo::utilities {

namespace {

constexpr const char* kFileName = "email-senha";

std::string hex_of(std::string_view s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::optional<std::string> unhex(std::string_view s) {
    if (s.size() % 2) return std::nullopt;
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = nibble(s[i]), lo = nibble(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += char(hi << 4 | lo);
    }
    return out;
}

// The account's key at the start of its line: server and user, hex-encoded.
std::string key_of(const std::string& server, const std::string& user) { return hex_of(server) + ":" + hex_of(user); }

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string system_text(int err) { return std::strerror(err); }

}  // namespace

std::string operator_config_folder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/tarvo";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/tarvo";
    return {};
}

std::string PasswordKeeper::path() const { return folder_.empty() ? std::string() : folder_ + "/" + kFileName; }

bool PasswordKeeper::ensure_folder() {
    if (folder_.empty()) {
        error_ = "sem pasta do usuario (HOME)";
        return false;
    }
    // Each missing folder of the path is made for the owner alone.
    for (std::size_t at = 1; at <= folder_.size(); ++at) {
        if (at < folder_.size() && folder_[at] != '/') continue;
        const std::string part = folder_.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error_ = part + ": " + system_text(errno);
            return false;
        }
    }
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error_ = folder_ + ": " + system_text(errno ? errno : ENOTDIR);
        return false;
    }
    return true;
}

bool PasswordKeeper::read_lines(std::string& text) {
    text.clear();
    const std::string p = path();
    if (p.empty()) return false;
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return true;
        error_ = p + ": " + system_text(err);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        error_ = p + ": arquivo de senha acessivel a outros usuarios; ignorado";
        return false;
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, std::size_t(n));
    }
    ::close(fd);
    return true;
}

bool PasswordKeeper::write_text(const std::string& text) {
    if (!ensure_folder()) return false;
    const std::string p = path();
    if (text.empty()) {
        if (::unlink(p.c_str()) != 0 && errno != ENOENT) {
            error_ = p + ": " + system_text(errno);
            return false;
        }
        return true;
    }
    const std::string tmp = p + ".novo";
    (void)::unlink(tmp.c_str());
    // Created readable by the owner alone from the start: never a moment with wider modes.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = tmp + ": " + system_text(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    const bool ok = done == text.size() && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), p.c_str()) != 0) {
        error_ = p + ": " + system_text(ok ? errno : err);
        (void)::unlink(tmp.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> PasswordKeeper::load(const std::string& server, const std::string& user) {
    error_.clear();
    std::string text;
    if (!read_lines(text)) return std::nullopt;
    const std::string key = key_of(server, user) + " ";
    for (const std::string& line : split_lines(text))
        if (line.rfind(key, 0) == 0) return unhex(std::string_view(line).substr(key.size()));
    return std::nullopt;
}

bool PasswordKeeper::save(const std::string& server, const std::string& user, const std::string& password) {
    error_.clear();
    std::string text;
    if (!read_lines(text)) text.clear();  // an untrusted file is replaced
    const std::string key = key_of(server, user) + " ";
    std::string out;
    for (const std::string& line : split_lines(text))
        if (line.rfind(key, 0) != 0) out += line + "\n";
    out += key + hex_of(password) + "\n";
    return write_text(out);
}

bool PasswordKeeper::forget(const std::string& server, const std::string& user) {
    error_.clear();
    std::string text;
    if (!read_lines(text)) text.clear();
    if (text.empty() && ::access(path().c_str(), F_OK) != 0) return true;
    const std::string key = key_of(server, user) + " ";
    std::string out;
    for (const std::string& line : split_lines(text))
        if (line.rfind(key, 0) != 0) out += line + "\n";
    return write_text(out);
}

}  // namespace tarvo::utilities
