// Where this copy runs: terminal number, installation folder, network folders and the
// Linux places of the original's Windows default paths.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tarvo {

// Reads an environment variable; empty optional when unset.
std::optional<std::string> env(const char* name);

// Filesystem type of the mount that holds `path` ("ext4", "nfs4", "cifs", "fuse.sshfs" ...),
// from /proc/self/mountinfo (the file can be given for tests). Empty when unknown.
std::string filesystem_type(const std::string& path, const std::string& mountinfo = "/proc/self/mountinfo");
// True for the kinds the original treats as a network drive: nfs, cifs, smb3, sshfs.
bool is_network_filesystem(const std::string& fstype);

// The terminal number "00".."99": "TERMINAL" wins over the first argument (taken as a number
// and zero-padded); else, on a network folder, the operator is asked (`ask` gets the value
// of "EQUIP" when it holds a non-zero number, to pre-fill); else "00". Empty becomes "00".
struct TerminalSources {
    std::optional<std::string> env_terminal;  // "TERMINAL"
    std::optional<std::string> argument;      // first command-line argument
    bool network_folder = false;
    std::optional<std::string> env_equip;     // "EQUIP"
};
std::string decide_terminal(const TerminalSources& sources,
                            const std::function<std::string(const std::string& prefill)>& ask);
// "7" -> "07", " 12" -> "12", "abc" -> "00", "123" -> "23" (the last two digits).
std::string normalise_terminal(const std::string& raw);

// Linux places of the original's default folders.
std::string home_folder();
std::string default_install_folder(int year);        // $HOME/TARVO<year>
std::string default_filing_data_folder(int year);    // the filing program's data folder
std::string default_filing_transmitted_folder(int year);

bool folder_exists(const std::string& path);
// Creates the folder and every missing parent; false when it cannot.
[[nodiscard]] bool create_folders(const std::string& path);
// Without a trailing "/" (except for "/").
std::string strip_trailing_slash(std::string path);
std::string with_trailing_slash(std::string path);
// A folder as the folder list and the configuration keep it: trimmed, without a trailing "/".
std::string folder_key(const std::string& folder);

}  // namespace tarvo

namespace tarvo {

// True when `path` is on a network mount whose byte-range locks stay on this machine
// (NFS mounted with nolock or local_lock, CIFS with nobrl): terminals would not see each
// other's locks there.
[[nodiscard]] bool locks_are_local(const std::string& path, const std::string& mountinfo = "/proc/self/mountinfo");

}  // namespace tarvo
