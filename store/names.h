// File names of the table engine: the path helpers, and the case-insensitive resolution of
// a name to the file on disk. Files are created with upper-case names; files written by
// other programs may have any case, and are found all the same.
//
// Each folder's names are read once and kept: a name that is not on disk under its exact
// spelling is looked up in that listing. The listing is read again after this program
// creates, renames or deletes a file there (note_changed). On a local file system the
// kernel reports every change of a folder by any process (inotify), and a listing holds
// until one is reported. Elsewhere it is read again when the folder's time of change moved
// (another terminal did); as that time is coarse, a name the listing does not hold is then
// looked for in a fresh listing before it is called missing. A name a listing holds is
// checked on disk before it is answered.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::store {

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
bool file_exists(const std::string& path);  // a plain file under exactly this name
// What the entry that `path` names (its name matched without regard to case) is when it
// is not a plain file: "a folder", "a named pipe (FIFO)", ...; "" when it is a plain file
// or there is none.
std::string not_a_file(const std::string& path);

// The entries of `folder` whose names satisfy `wanted` (given the name as on disk), as the
// folder holds them now: the kept listing while the kernel reports no change of the folder,
// otherwise read afresh. Sorted; "." and ".." are never given.
std::vector<std::string> folder_entries(const std::string& folder,
                                        const std::function<bool(const std::string&)>& wanted);
// The entries of `folder` whose upper-case names start with `upper_prefix`, from the kept
// listing while the folder has not changed since it was read.
std::vector<std::string> known_entries_starting(const std::string& folder, const std::string& upper_prefix);

// This program made, renamed or removed `path`: the kept listing of its folder is read
// again when next needed.
void note_changed(const std::string& path);

}  // namespace tarvo::store
