// The external archiver `7z` (Debian's p7zip-full): archives written, tested, listed and
// extracted, the program started with an argument vector (never a shell) and its exit
// status required to be 0. Files are always named one by one, never by a mask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvo::utilities {

// The archiver program: TARVO_7Z when set, else "7z" from the PATH.
std::string archiver_program();
// Whether the archiver can be started; when not, `why` says which package to install.
[[nodiscard]] bool archiver_available(std::string& why);

// One entry of an archive's listing.
struct ArchiveEntry {
    std::string name;
    std::uint64_t size = 0;
    std::string crc;  // eight hex digits, upper case; empty when the archive keeps none
    bool folder = false;
};

// Writes a new archive at `archive` (which must not exist) holding the files `names` of
// `folder`; the format follows the extension of `format_name` (".zip" a zip, else 7z).
[[nodiscard]] bool archive_files(const std::string& archive, const std::string& format_name, const std::string& folder,
                                 const std::vector<std::string>& names, std::string& why);
// `7z t`: every entry read back and its CRC checked.
[[nodiscard]] bool test_archive(const std::string& archive, std::string& why);
// `7z l -slt`: the entries.
[[nodiscard]] bool list_archive(const std::string& archive, std::vector<ArchiveEntry>& entries, std::string& why);
// Extracts the entries `names` into `folder` (existing), keeping no paths.
[[nodiscard]] bool extract_archive(const std::string& archive, const std::string& folder,
                                   const std::vector<std::string>& names, std::string& why);

// The CRC-32 of a file as the archiver lists it (eight hex digits, upper case).
std::string file_crc(const std::string& path);

}  // namespace tarvo::utilities
