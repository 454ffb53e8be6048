#include "store/names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "core/cp850.h"
#include "core/text.h"

namespace tarvo::store {
namespace {

// A folder's names as last read, by their upper-case spelling, with the folder's identity
// and time of last change as they were just before the reading: a listing whose folder has
// changed since is read again.
struct Listing {
    std::unordered_map<std::string, std::vector<std::string>> by_upper;
    dev_t dev = 0;
    ino_t ino = 0;
    timespec changed{};
};

bool folder_stamp(const std::string& folder, Listing& l) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return false;
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.changed = st.st_mtim;
    return true;
}

bool still_current(const std::string& folder, const Listing& l) {
    Listing now;
    return folder_stamp(folder, now) && now.dev == l.dev && now.ino == l.ino &&
           now.changed.tv_sec == l.changed.tv_sec && now.changed.tv_nsec == l.changed.tv_nsec;
}

struct Listings {
    std::mutex mutex;
    std::unordered_map<std::string, Listing> folders;
};

Listings& listings() {
    static Listings l;
    return l;
}

std::string folder_key(const std::string& folder) { return folder.empty() ? "." : folder; }

// Reads the folder's names (the caller holds the mutex); an unreadable folder lists nothing.
Listing& read_listing(Listings& all, const std::string& folder) {
    Listing fresh;
    folder_stamp(folder_key(folder), fresh);
    if (DIR* dir = ::opendir(folder_key(folder).c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            fresh.by_upper[UPPER(name)].push_back(name);
        }
        ::closedir(dir);
    }
    Listing& slot = all.folders[folder_key(folder)];
    slot = std::move(fresh);
    return slot;
}

// The kept listing of the folder while it is current, else a new reading (the caller holds
// the mutex).
const Listing& current_listing(Listings& all, const std::string& folder) {
    auto it = all.folders.find(folder_key(folder));
    if (it != all.folders.end() && still_current(folder_key(folder), it->second)) return it->second;
    return read_listing(all, folder);
}

// The on-disk spellings of `path`'s name in its folder; from the kept listing, or read
// afresh when `fresh`.
std::vector<std::string> same_named(const std::string& path, bool fresh) {
    const std::string folder = folder_of(path);
    Listings& all = listings();
    std::lock_guard<std::mutex> guard(all.mutex);
    const Listing& l = fresh ? read_listing(all, folder) : current_listing(all, folder);
    std::vector<std::string> out;
    auto names = l.by_upper.find(UPPER(name_of(path)));
    if (names != l.by_upper.end())
        for (const std::string& n : names->second) out.push_back(join_path(folder, n));
    return out;
}


// What an entry is when it is not a plain file ("" for a plain file or none).
std::string entry_kind(const std::string& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) {
        // A link whose target is missing; anything else was not there when stat looked (another
        // terminal may be creating it this very moment): looked at again.
        struct stat link;
        if (::lstat(p.c_str(), &link) != 0) return "";
        if (S_ISLNK(link.st_mode)) return ::stat(p.c_str(), &st) == 0 ? entry_kind(p) : cp("um atalho para nada");
        st = link;
    }
    if (S_ISREG(st.st_mode)) return "";
    if (S_ISDIR(st.st_mode)) return cp("uma pasta");
    if (S_ISFIFO(st.st_mode)) return cp("um canal de comunicação (FIFO)");
    if (S_ISSOCK(st.st_mode)) return cp("um soquete");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return cp("um dispositivo");
    return cp("algo que não é um arquivo comum");
}

}  // namespace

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

std::string find_file(const std::string& path) {
    if (file_exists(path)) return path;
    // The kept listing first; a miss there (or a name gone meanwhile) is looked up once in
    // a fresh one: another terminal may have made the file since the folder was read, within
    // the precision of the folder's time of change.
    for (bool fresh : {false, true})
        for (const std::string& candidate : same_named(path, fresh))
            if (file_exists(candidate)) return candidate;
    return "";
}

std::string not_a_file(const std::string& path) {
    if (file_exists(path)) return "";
    if (std::string k = entry_kind(path); !k.empty()) return k;
    std::string found;
    for (const std::string& candidate : same_named(path, true)) {
        if (file_exists(candidate)) return "";
        if (found.empty()) found = entry_kind(candidate);
    }
    return found;
}

std::vector<std::string> folder_entries(const std::string& folder,
                                        const std::function<bool(const std::string&)>& wanted) {
    std::vector<std::string> out;
    Listings& all = listings();
    {
        std::lock_guard<std::mutex> guard(all.mutex);
        const Listing& l = read_listing(all, folder);
        for (const auto& [upper, names] : l.by_upper)
            for (const std::string& n : names)
                if (wanted(n)) out.push_back(join_path(folder, n));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> known_entries_starting(const std::string& folder, const std::string& upper_prefix) {
    std::vector<std::string> out;
    Listings& all = listings();
    std::lock_guard<std::mutex> guard(all.mutex);
    const Listing& l = current_listing(all, folder);
    for (const auto& [upper, names] : l.by_upper)
        if (upper.compare(0, upper_prefix.size(), upper_prefix) == 0)
            for (const std::string& n : names) out.push_back(join_path(folder, n));
    std::sort(out.begin(), out.end());
    return out;
}

void note_changed(const std::string& path) {
    Listings& all = listings();
    std::lock_guard<std::mutex> guard(all.mutex);
    all.folders.erase(folder_key(folder_of(path)));
}

}  // namespace tarvo::store
