// Durable changes of whole files: a new file written beside the one it replaces under a
// temporary name, synced, renamed into place and its folder synced, so that a crash leaves
// either the old file or the new one, never a part of either. Removals and renames here
// keep the kept folder listings (names.h) up to date.
//
// Crash points (crash_point.h) of a durable replacement, for the tests that stop the
// process there: "<what>:written" once the new file is synced under its temporary name,
// "<what>:renamed" once it holds the target's name (the folder not yet synced); `what` is
// "replace" unless the caller names the change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/file.h"

namespace tarvo::store {

// A new file for `target`, written under a temporary name beside it and put in its place
// by commit(). Destroyed before commit(), or when commit() fails, the temporary file goes.
class FileReplacement {
public:
    // Creates the temporary file; throws StoreError. Without `durable` nothing is synced:
    // the rename still makes the change all or nothing for a crash of the process (scratch
    // files such as the working copies), and there are no crash points.
    explicit FileReplacement(std::string target, bool durable = true, std::string what = "replace");
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    File& file() { return file_; }
    const std::string& temp_path() const { return temp_; }
    const std::string& target() const { return target_; }

    // Syncs the file and renames it to the target: over an existing file when `replace`,
    // otherwise only when none is there (false, nothing changed, when one is). The open
    // file then carries the target's name (take()).
    bool commit(bool replace = true);
    // After commit(): the open file, for a caller that goes on using it.
    File take() { return std::move(file_); }

private:
    std::string target_;
    std::string temp_;
    std::string what_;
    bool durable_;
    bool committed_ = false;
    File file_;
};

// A fresh name beside `path` for a file being prepared to replace it.
std::string temp_path_for(const std::string& path);
// Deletes the files temp_path_for(path) made that a crash left behind (the caller holds
// what guards `path`, so none of them is still being written). Looks in the kept listing
// of the folder (names.h): files left by a crash after the folder was last read are found
// at a later reading.
void remove_leftovers(const std::string& path);
void sync_folder(const std::string& folder);
// Renames `from` over `to` and makes the change durable (fsync of the folder).
void replace_file(const std::string& from, const std::string& to);
// Renames `from` to `to` unless `to` exists; false when it does. Durable.
[[nodiscard]] bool rename_no_replace(const std::string& from, const std::string& to);
void remove_file(const std::string& path);  // no error when it is already gone
// Writes a whole file in place of `path` through a FileReplacement (over an existing file
// when `replace`; otherwise false, nothing written, when one exists).
[[nodiscard]] bool write_file_atomically(const std::string& path, std::string_view data, bool replace = true,
                           bool durable = true, const std::string& what = "replace");
// Makes the files' contents durable (fsync of each), the calls issued together so that
// the file system commits them in one go; throws StoreError naming the first failure.
// A file named twice is synced once; a file no longer there is skipped (replaced or
// removed meanwhile: its replacement was synced by whoever replaced it).
void sync_files(const std::vector<std::string>& paths);

}  // namespace tarvo::store
