// The journaled write-back of a declaration to the data folder.
//
// A save first makes the client's whole new state durable in a journal file in the data
// folder's "JOURNAL" subfolder (written under a temporary name, synced, renamed, folder
// synced). Then, table by table under its exclusive open, the client's live records
// (found through the CPF index) are marked deleted and the journal's records appended;
// the register record of table 9 is written last under its record lock; the tables are
// synced and the journal removed. Replaying a journal ("delete the client's live records,
// append the journal's") gives the same result however far an interrupted save got, so
// whoever opens the folder next completes it.
//
// A batch commits its saves in groups (save_group.h): one journal for the group, made
// durable once, then every member applied and the tables synced once; the journal stands
// for every member at once, so that a crash leaves each client of the group wholly before
// or wholly after, as a single save does.
//
// The saves and loads of one client are serialised across terminals by the client's lock
// (an OFD lock on one byte of JOURNAL/CLIENTES.LCK, chosen by the CPF): a journal exists
// only while its writer holds that lock, or after its writer died; holding the lock, a
// journal found is an unfinished one.
//
// The journal's format is in journal_format.h, the client's lock in client_lock.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/operator.h"
#include "declarations/client_lock.h"
#include "declarations/journal_format.h"
#include "store/access.h"
#include "store/field.h"

namespace tarvo::declarations {

// Crash points of a save, in order (besides the table engine's own).
namespace save_point {
inline constexpr const char* kJournalWritten = "save:journal-written";      // not yet synced
inline constexpr const char* kJournalCommitted = "save:journal-committed";  // durable under its name
inline constexpr const char* kTableDeleted = "save:table-deleted";          // a table's old records deleted
inline constexpr const char* kTableAppended = "save:table-appended";        // and the new ones appended
inline constexpr const char* kRegisterWritten = "save:register-written";
inline constexpr const char* kSynced = "save:synced";
inline constexpr const char* kJournalRemoved = "save:journal-removed";
}  // namespace save_point

enum class ApplyResult { Done, GaveUp, Failed };

// Writes journal bytes (a client's, a group's, an operation's) durably at `path` in the
// journal folder, made when missing: once it returns, the change it holds stands.
void write_journal_file(const std::string& data_folder, const std::string& path, std::string_view bytes);
// Writes the journal durably at journal_path(). The caller holds the client's lock.
void write_journal(const std::string& data_folder, const Journal& j);

// Applies a journal to the tables of access.settings.data_folder and removes it
// (`path`). The caller holds the client's lock. Each table is opened exclusively,
// waiting with "Aguardando outro Terminal carregar dados..." until it opens or Esc
// (GaveUp: the journal stays for a later retry). Tables 1-21 are left closed, except
// table 9 when it was open before (reopened shared in its area). A list's rows that its
// declaration never read (moved to the client by another program) stay, and are reported.
// Done: `after` gets, per list, the rows as the journal left them (what the next save of
// the same declaration replaces).
[[nodiscard]] ApplyResult apply_journal(store::Access& access, const Journal& j, const std::string& path,
                                        std::map<int, LoadedRows>* after = nullptr);

// The tables' part of apply_journal: the journal's records put in the tables; the files
// written are added to `files`, to be synced (sync_files) before the journal goes. With
// `hold`, the lists' tables stay open for the next journal of a group; the caller releases
// them (release_lists) before syncing.
[[nodiscard]] ApplyResult apply_tables(store::Access& access, const Journal& j, std::vector<std::string>& files,
                                       std::map<int, LoadedRows>* after = nullptr, bool hold = false);
// Releases the lists' tables apply_tables held (the register is left as it is).
void release_lists(store::Access& access);
// The end of apply_journal: the files synced and the journal at `path` removed (none when
// empty); false, reported, when that failed: the journal stays for a later completion.
[[nodiscard]] bool finish_journal(store::Access& access, const std::vector<std::string>& files, const std::string& path);

// An operation on several clients (journal_format.h): written durably at `path`, then
// applied journal by journal and removed. The caller holds every client's lock (ClientLocks).
void write_operation(const std::string& data_folder, const std::string& path, const Operation& o);
[[nodiscard]] ApplyResult apply_operation(store::Access& access, const Operation& o, const std::string& path);

// Completes the unfinished changes of the client (the caller holds its lock) in the order
// they were made, whatever kind they are: its own journals, its parts of unfinished groups
// (each taken out of its group's journal once done) and the unfinished operations that
// touch it (taking the other clients' locks: -1 when one is busy). Removes half-written
// ones and sets damaged ones aside (".BAD", reported). Answers how many were completed,
// -1 when one could not be.
int complete_client_journals(store::Access& access, const std::string& cpf);

// Completes every unfinished journal and operation of the data folder whose clients nobody
// is saving or loading now: for start-up, a change of data folder, and before any load. Answers how
// many were completed.
int complete_pending_saves(store::Access& access);

// The rows a declaration's load read, kept in the work folder beside this terminal's
// working copies ("TMP_LIDOS" + terminal + ".JRN", in the journal's format), so that a save
// after a recovery replaces no more than they. Reading answers an empty map when there is
// no such file, or it is of another client.
void keep_loaded_rows(store::Access& access, const std::string& cpf, const std::map<int, LoadedRows>& loaded);
std::map<int, LoadedRows> kept_loaded_rows(store::Access& access, const std::string& cpf);

// A table is packed after a save when its deleted records are more than half of it and
// at least this many.
inline constexpr std::uint32_t kPackMinimumDeleted = 500;

}  // namespace tarvo::declarations
