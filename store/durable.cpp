#include "store/durable.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <thread>

#include "core/text.h"
#include "store/crash_point.h"
#include "store/error.h"
#include "store/names.h"

namespace tarvo::store {
namespace {

[[noreturn]] void fail_on(const std::string& what, const std::string& path, int err = errno) {
    throw StoreError(cp(what) + " " + path + ": " + system_reason(err), err);
}

}  // namespace

FileReplacement::FileReplacement(std::string target, bool durable, std::string what)
    : target_(std::move(target)), temp_(temp_path_for(target_)), what_(std::move(what)), durable_(durable) {
    file_ = File::create_new(temp_);
}

FileReplacement::~FileReplacement() {
    if (committed_) return;
    file_.close();
    try {
        remove_file(temp_);
    } catch (...) {
    }
}

bool FileReplacement::commit(bool replace) {
    if (durable_) {
        file_.sync();
        crash_point((what_ + ":written").c_str());
    }
    if (replace) {
        if (::rename(temp_.c_str(), target_.c_str()) != 0) fail_on("não foi possível substituir", target_);
    } else if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
        const int err = errno;
        if (err == EEXIST) return false;
        // Another terminal made the same new file first and, opening it alone, cleared the
        // unfinished copies beside it, this one too: as if the file had been found there.
        if (err == ENOENT && ::access(target_.c_str(), F_OK) == 0) return false;
        fail_on("não foi possível criar", target_, err);
    }
    committed_ = true;
    note_changed(target_);
    file_.set_path(target_);
    if (durable_) {
        crash_point((what_ + ":renamed").c_str());
        sync_folder(folder_of(target_));
    }
    return true;
}

std::string temp_path_for(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

void remove_leftovers(const std::string& path) {
    const std::string prefix = UPPER(name_of(path)) + ".TMP";
    for (const std::string& f : known_entries_starting(folder_of(path), prefix)) {
        // What follows is "<pid>_<n>".
        const std::string rest = UPPER(name_of(f)).substr(prefix.size());
        const auto underscore = rest.find('_');
        if (underscore == std::string::npos || underscore == 0 || underscore + 1 == rest.size()) continue;
        if (rest.find_first_not_of("0123456789_") != std::string::npos) continue;
        remove_file(f);
    }
}

void sync_folder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail_on("não foi possível abrir a pasta", folder);
    int r = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (r != 0 && err != EINVAL) fail_on("não foi possível gravar no disco a pasta", folder, err);
}

void replace_file(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) fail_on("não foi possível substituir", to);
    note_changed(from);
    note_changed(to);
    sync_folder(folder_of(to));
}

bool rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return false;
        fail_on("não foi possível criar", to);
    }
    note_changed(from);
    note_changed(to);
    sync_folder(folder_of(to));
    return true;
}

void remove_file(const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        if (errno != ENOENT) fail_on("não foi possível apagar", path);
        return;  // nothing was there: the kept listing of the folder still holds
    }
    note_changed(path);
}

bool write_file_atomically(const std::string& path, std::string_view data, bool replace, bool durable,
                           const std::string& what) {
    FileReplacement r(path, durable, what);
    r.file().write_at(0, data);
    return r.commit(replace);
}

void sync_files(const std::vector<std::string>& files) {
    // A file named again (the register written by every save of a group) is synced once.
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (const std::string& f : files)
        if (seen.insert(f).second) paths.push_back(f);
    // One fsync waits for a commit of the file system; fsyncs that are waiting together
    // share one, so the files are handed to a few threads at once.
    std::vector<std::string> errors(paths.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            const int fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                if (errno != ENOENT) errors[i] = cp("não foi possível abrir ") + paths[i] + ": " + system_reason(errno);
                continue;
            }
            if (::fsync(fd) != 0) errors[i] = cp("não foi possível gravar no disco ") + paths[i] + ": " + system_reason(errno);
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
