#include "shell/environment.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/text.h"

namespace tarvo {
namespace {

// Mount points in mountinfo escape blanks and a few other characters as \ooo.
std::string unescape_mount(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string oct = s.substr(i + 1, 3);
            if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(char(std::stoi(oct, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

bool is_under(const std::string& path, const std::string& mount) {
    if (mount == "/") return true;
    return path.compare(0, mount.size(), mount) == 0 && (path.size() == mount.size() || path[mount.size()] == '/');
}

}  // namespace

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

namespace {

struct MountEntry {
    std::string mountpoint, fstype, options;
};

// The mount that holds `path` (the longest mount point that contains it).
MountEntry mount_of(const std::string& path, const std::string& mountinfo) {
    char resolved[PATH_MAX];
    const std::string real = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    std::ifstream in(mountinfo);
    std::string line;
    MountEntry best;
    while (std::getline(in, line)) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        std::istringstream fields(line);
        std::string id, parent, dev, root, mountpoint, options;
        fields >> id >> parent >> dev >> root >> mountpoint >> options;
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string fstype, source, super;
        tail >> fstype >> source >> super;
        mountpoint = unescape_mount(mountpoint);
        if (is_under(real, mountpoint) && mountpoint.size() >= best.mountpoint.size())
            best = {mountpoint, fstype, options + "," + super};
    }
    return best;
}

bool has_option(const std::string& options, const std::string& name) {
    std::istringstream in(options);
    std::string o;
    while (std::getline(in, o, ','))
        if (o == name || o.rfind(name + "=", 0) == 0) return true;
    return false;
}

}  // namespace

bool locks_are_local(const std::string& path, const std::string& mountinfo) {
    const MountEntry m = mount_of(path, mountinfo);
    if (m.fstype.rfind("nfs", 0) == 0)
        return has_option(m.options, "nolock") || has_option(m.options, "local_lock=all") ||
               has_option(m.options, "local_lock=posix");
    if (m.fstype == "cifs" || m.fstype == "smb3") return has_option(m.options, "nobrl");
    return false;
}

std::string filesystem_type(const std::string& path, const std::string& mountinfo) {
    return mount_of(path, mountinfo).fstype;
}

bool is_network_filesystem(const std::string& t) {
    return t == "nfs" || t == "nfs4" || t == "cifs" || t == "smb3" || t == "smbfs" || t == "fuse.sshfs" ||
           t == "sshfs";
}

std::string normalise_terminal(const std::string& raw) {
    std::string digits;
    for (char c : raw)
        if (c >= '0' && c <= '9') digits.push_back(c);
        else if (c != ' ') break;
    if (digits.empty()) return "00";
    const long n = std::strtol(digits.c_str(), nullptr, 10) % 100;
    return pad_left(std::to_string(n), 2, '0');
}

std::string decide_terminal(const TerminalSources& s,
                            const std::function<std::string(const std::string& prefill)>& ask) {
    if (s.env_terminal && !trim(*s.env_terminal).empty()) return normalise_terminal(trim(*s.env_terminal));
    if (s.argument && !trim(*s.argument).empty()) return normalise_terminal(trim(*s.argument));
    if (s.network_folder && ask) {
        std::string prefill;
        if (s.env_equip && std::strtol(s.env_equip->c_str(), nullptr, 10) != 0)
            prefill = normalise_terminal(*s.env_equip);
        const std::string answer = trim(ask(prefill));
        return answer.empty() ? "00" : normalise_terminal(answer);
    }
    return "00";
}

std::string home_folder() {
    if (auto h = env("HOME"); h && !h->empty()) return strip_trailing_slash(*h);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return strip_trailing_slash(pw->pw_dir);
    return "/tmp";
}

std::string default_install_folder(int year) { return home_folder() + "/TARVO" + std::to_string(year); }

std::string default_filing_data_folder(int year) {
    return home_folder() + "/ProgramasRFB/IRPF" + std::to_string(year) + "/aplicacao/dados";
}

std::string default_filing_transmitted_folder(int year) {
    return home_folder() + "/ProgramasRFB/IRPF" + std::to_string(year) + "/transmitidas";
}

bool folder_exists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool create_folders(const std::string& path) {
    if (path.empty()) return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty() || folder_exists(partial)) continue;
        if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return folder_exists(path);
}

std::string strip_trailing_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string with_trailing_slash(std::string path) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

std::string folder_key(const std::string& folder) { return strip_trailing_slash(trim(folder)); }

}  // namespace tarvo
