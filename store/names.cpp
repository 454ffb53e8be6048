#include "store/names.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "core/cp850.h"
#include "core/text.h"

namespace tarvo::store {
namespace {

// A folder's names as last read, by their upper-case spelling, with the folder's identity
// and time of last change as they were just before the reading. On a local file system the
// kernel reports every change of the folder, by any process (inotify): the listing holds
// until a change is reported. Elsewhere (network file systems, where other machines change
// the folder unseen) a listing whose folder's time of change moved is read again.
struct Listing {
    std::unordered_map<std::string, std::vector<std::string>> by_upper;
    dev_t dev = 0;
    ino_t ino = 0;
    timespec changed{};
    int watch = -1;  // the kernel's watch of the folder, when it has one
};

bool folder_stamp(const std::string& folder, Listing& l) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return false;
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.changed = st.st_mtim;
    return true;
}

struct Listings {
    std::mutex mutex;
    std::unordered_map<std::string, Listing> folders;
    // Watched folders: the kernel's reports of their changes, read without waiting.
    int reports = -1;
    bool reports_tried = false;
    std::unordered_map<int, std::vector<std::string>> watched;  // watch -> folders (keys) it stands for
};

Listings& listings();

// A process made by fork() shares the parent's report queue: the copy starts afresh, so that
// neither takes the other's reports.
void prepare_fork() { listings().mutex.lock(); }
void after_fork_parent() { listings().mutex.unlock(); }
void after_fork_child() {
    Listings& all = listings();
    if (all.reports >= 0) ::close(all.reports);
    all.reports = -1;
    all.reports_tried = false;
    all.watched.clear();
    all.folders.clear();
    all.mutex.unlock();
}

Listings& listings() {
    static Listings l;
    return l;
}

// Local file systems, where the kernel reports every change of a folder whoever makes it
// (a file server on this machine included).
bool reported_file_system(const std::string& folder) {
    struct statfs fs;
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53:      // ext2, ext3, ext4
        case 0x58465342:  // xfs
        case 0x9123683E:  // btrfs
        case 0x01021994:  // tmpfs
        case 0x858458F6:  // ramfs
        case 0xF2F52010:  // f2fs
            return true;
        default:
            return false;
    }
}

// Reads the reports waiting (the caller holds the mutex): a folder changed loses its
// listing; reports lost (the queue overflowed) lose every watched listing.
void read_reports(Listings& all) {
    if (all.reports < 0) return;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(all.reports, buffer, sizeof buffer);
        if (n <= 0) return;  // none waiting (EAGAIN), or the queue cannot be read
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                for (auto& [watch, keys] : all.watched)
                    for (const std::string& key : keys) all.folders.erase(key);
                continue;
            }
            auto it = all.watched.find(e->wd);
            if (it == all.watched.end()) continue;
            for (const std::string& key : it->second) all.folders.erase(key);
            if (e->mask & IN_IGNORED) all.watched.erase(it);  // the folder is gone: no more reports
        }
    }
}

// Asks the kernel to report the folder's changes; -1 when it cannot (not a local file
// system, no watches left).
int watch_folder(Listings& all, const std::string& key) {
    if (!all.reports_tried) {
        all.reports_tried = true;
        all.reports = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        static const bool registered = ::pthread_atfork(prepare_fork, after_fork_parent, after_fork_child) == 0;
        if (!registered && all.reports >= 0) {
            ::close(all.reports);
            all.reports = -1;
        }
    }
    if (all.reports < 0 || !reported_file_system(key)) return -1;
    const int watch = ::inotify_add_watch(all.reports, key.c_str(),
                                          IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                              IN_MOVE_SELF | IN_ONLYDIR);
    if (watch < 0) return -1;
    std::vector<std::string>& keys = all.watched[watch];
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    return watch;
}

std::string folder_key(const std::string& folder) { return folder.empty() ? "." : folder; }

// Whether the kept listing still describes the folder (the caller holds the mutex and has
// read the reports): a watched folder unchanged since, still the one at that path (a folder
// above it may have been renamed); an unwatched one whose time of change has not moved.
bool still_current(const std::string& key, const Listing& l) {
    Listing now;
    if (!folder_stamp(key, now) || now.dev != l.dev || now.ino != l.ino) return false;
    if (l.watch >= 0) return true;
    return now.changed.tv_sec == l.changed.tv_sec && now.changed.tv_nsec == l.changed.tv_nsec;
}

// Reads the folder's names (the caller holds the mutex); an unreadable folder lists nothing.
Listing& read_listing(Listings& all, const std::string& folder) {
    const std::string key = folder_key(folder);
    Listing fresh;
    // Watched first, and the reports so far read: a change from here on is reported.
    fresh.watch = watch_folder(all, key);
    read_reports(all);
    folder_stamp(key, fresh);
    if (DIR* dir = ::opendir(key.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            fresh.by_upper[UPPER(name)].push_back(name);
        }
        ::closedir(dir);
    }
    Listing& slot = all.folders[key];
    slot = std::move(fresh);
    return slot;
}

// The kept listing of the folder while it is current, else a new reading (the caller holds
// the mutex).
const Listing& current_listing(Listings& all, const std::string& folder) {
    read_reports(all);
    auto it = all.folders.find(folder_key(folder));
    if (it != all.folders.end() && still_current(folder_key(folder), it->second)) return it->second;
    return read_listing(all, folder);
}

// The on-disk spellings of `path`'s name in its folder; from the kept listing, or read
// afresh when `fresh`. `watched`: the listing answered is one the kernel keeps current.
std::vector<std::string> same_named(const std::string& path, bool fresh, bool* watched = nullptr) {
    const std::string folder = folder_of(path);
    Listings& all = listings();
    std::lock_guard<std::mutex> guard(all.mutex);
    const Listing& l = fresh ? read_listing(all, folder) : current_listing(all, folder);
    if (watched) *watched = l.watch >= 0;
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
    // The kept listing first. A miss there is final when the kernel keeps the listing
    // current; otherwise it is looked up once in a fresh one: another terminal may have made
    // the file since the folder was read, within the precision of the folder's time of change.
    bool watched = false;
    for (const std::string& candidate : same_named(path, false, &watched))
        if (file_exists(candidate)) return candidate;
    if (watched) return "";
    for (const std::string& candidate : same_named(path, true))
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
        // A watched folder's kept listing is as good as a fresh reading.
        read_reports(all);
        auto kept = all.folders.find(folder_key(folder));
        const bool current = kept != all.folders.end() && kept->second.watch >= 0 &&
                             still_current(folder_key(folder), kept->second);
        const Listing& l = current ? kept->second : read_listing(all, folder);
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
