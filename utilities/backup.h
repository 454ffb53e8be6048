// Compressed backups of a data folder and their restore, through the archiver `7z`.
//
// A backup takes a consistent picture of the folder's declaration tables: it waits until
// no terminal is saving (the folder's lock, as a save takes its client's) and no terminal
// is writing a table (each table held against writers, readers still welcome), copies the
// tables into a working folder beside the archive, lets the terminals go on, and archives
// the copies under a temporary name; the archive is tested, its entries compared with the
// copies (names, sizes and CRCs), and only then renamed to its name.
//
// A restore tests the archive and checks its entries (only declaration tables, by plain
// name), extracts them into a staging folder inside the data folder, verifies each (size,
// CRC, a table that opens), then, with the folder held alone (refused while a terminal
// has one of its tables open), switches them in as one step (declarations/table_switch.h)
// and rebuilds the indexes. The archive is never changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "store/access.h"

namespace tarvo::utilities {

// Points of the copies and restores of plain files where tests stop the process.
namespace plain_point {
inline constexpr const char* kStaged = "plain:staged";      // a file's copy written and synced aside
inline constexpr const char* kExtracted = "plain:extracted";  // the archive's files checked in the staging folder
inline constexpr const char* kRenamed = "plain:renamed";    // after each file put in place
}  // namespace plain_point

struct BackupReport {
    bool archiver_missing = false;  // `7z` could not be found (why names the package)
    bool busy = false;              // other terminals kept the folder beyond the patience
    int tables = 0;                 // tables archived or restored
    std::uint64_t bytes = 0;        // their size
    std::string why;                // the failure, code page 850
};

// The archive `archive` (".zip" a zip archive, any other name 7z) of the declaration tables
// of access.settings.data_folder; the tables missing from the folder are archived empty.
// `patience`: how long to wait for terminals that are saving. True when the archive was
// written, tested and compared.
[[nodiscard]] bool backup_folder(store::Access& access, const std::string& archive,
                                 std::chrono::milliseconds patience, BackupReport& report);

// The declaration tables of `archive` put back over access.settings.data_folder, its
// indexes rebuilt. Tables not in the archive stay as they are. True when restored.
[[nodiscard]] bool restore_folder(store::Access& access, const std::string& archive,
                                  std::chrono::milliseconds patience, BackupReport& report);

// The plain copy of a folder (COPI_ZORVA): the tables 1-21 of access.settings.data_folder,
// as the same consistent picture, put in place of the tables of the folder `destination`
// as one step there (its own unfinished journals moved aside, its indexes rebuilt).
[[nodiscard]] bool copy_tables(store::Access& access, const std::string& destination,
                               std::chrono::milliseconds patience, BackupReport& report);

// Bringing a plain copy back (TRAZ_COPIA 1): the tables "imp??21.dbf" of `origin` (any
// case) staged, verified and switched in over access.settings.data_folder as a restore is;
// "O " + origin + " não contém dados do TARVO2021" when it holds none.
[[nodiscard]] bool bring_back_copy(store::Access& access, const std::string& origin,
                                   std::chrono::milliseconds patience, BackupReport& report);

// Plain files of another program (the filing program's declarations, receipts and copies):
// `names` of the folder `from` copied into the folder `to`, each written under a temporary
// name, checked (size, CRC), made durable and then renamed over its name. True when all were.
// The temporary copies that an earlier copy killed before its end left there are removed.
[[nodiscard]] bool copy_plain_files(const std::string& from, const std::string& to, const std::vector<std::string>& names,
                                    BackupReport& report);
// The archive `archive` of the files `names` of `folder`, written under a temporary name,
// tested, its entries compared (names, sizes, CRCs), then renamed into place.
[[nodiscard]] bool archive_plain_files(const std::string& folder, const std::vector<std::string>& names,
                                       const std::string& archive, BackupReport& report);
// The files of `archive` (plain names only) put back into `folder`: tested, extracted into a
// staging folder there, each checked against the listing, then renamed over its name. The
// archive is never changed. True when every file was put back.
[[nodiscard]] bool restore_plain_files(const std::string& archive, const std::string& folder, BackupReport& report);

// Free bytes for this user on the file system of `folder` (0 when it cannot be read).
std::uint64_t free_space(const std::string& folder);

}  // namespace tarvo::utilities
