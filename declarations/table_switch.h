// A data folder's table files replaced whole by verified copies (a restore): the copies
// lie ready in a staging folder inside the data folder; a record of the switch naming
// them is made durable in the journal folder ("RST" + terminal + ".JRN"), then the
// folder's unfinished saves and operations (which describe the tables being replaced) are
// moved aside into JOURNAL/ANTERIORES, each copy is renamed over its table, the tables'
// index files are deleted (rebuilt at the next open), and the record and the staging
// folder go. Whoever opens the folder next completes a switch a crash interrupted, so the
// folder is wholly as before (the record not yet durable) or wholly as restored.
#pragma once

#include <string>
#include <vector>

#include "store/access.h"
#include "store/file_hold.h"

namespace tarvo::declarations {

// Crash points of a switch, in order.
namespace switch_point {
inline constexpr const char* kRecorded = "switch:recorded";
inline constexpr const char* kFileSwitched = "switch:file-switched";  // after each file
inline constexpr const char* kIndexesRemoved = "switch:indexes-removed";
inline constexpr const char* kDone = "switch:done";
}  // namespace switch_point

struct TableSwitch {
    std::string staging;             // the staging folder's name, inside the data folder
    std::vector<std::string> files;  // the table files' names ("IMP0921.DBF")
};

std::string encode_switch(const TableSwitch& s);
[[nodiscard]] bool decode_switch(const std::string& bytes, TableSwitch& out);

// The holds a switch needs: the folder's lock (no save, load or operation runs), and each
// table file of the folder (1-21) and each staged copy alone. Empty (`why` names the
// table another terminal has open) when one could not be taken now.
struct SwitchHolds {
    std::vector<store::FileHold> files;
    bool held = false;
};
SwitchHolds hold_for_switch(const std::string& data_folder, const TableSwitch& s, std::string& why);

// Records and makes the switch, the caller holding `holds`; throws StoreError on a
// failure of the file system (the switch is then completed at the folder's next opening).
void switch_tables(const std::string& data_folder, const std::string& terminal, const TableSwitch& s);

// Completes an interrupted switch of the folder (at its opening, before any journal is
// completed). False, told to the operator, when one is pending and could not be completed
// now (another terminal holds the folder's tables).
bool complete_table_switches(store::Access& access);

// The folder where the switch moves the unfinished journals it supersedes.
inline constexpr const char* kSupersededFolder = "ANTERIORES";

}  // namespace tarvo::declarations
