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
// The saves and loads of one client are serialised across terminals by the client's lock
// (an OFD lock on one byte of JOURNAL/CLIENTES.LCK, chosen by the CPF): a journal exists
// only while its writer holds that lock, or after its writer died; holding the lock, a
// journal found is an unfinished one.
//
// Journal file "SAL" + CPF + "_" + terminal + ".JRN":
//   "TARVOJRN" version(u32) sequence(u64, ns) CPF(11) terminal(2) flags(u32) tables(u32)
//   per table: number(u32) fields(u32) {name(11, NUL-padded) type(1) length(u16)
//              decimals(u8)} records(u32) record images (deletion flag first)
//   CRC-32 of everything before it (u32). Little-endian throughout.
// The register record (table 9) is the last table and holds one record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/operator.h"
#include "store/access.h"
#include "store/field.h"

namespace tarvo::declarations {

// One table's records of the client, in the layout they were taken in.
struct JournalTable {
    int number = 0;
    std::vector<store::FieldDef> fields;
    std::vector<std::string> records;  // record images of that layout
};

struct Journal {
    std::string cpf;
    std::string terminal;
    std::uint64_t sequence = 0;        // when it was written (ns since the epoch)
    std::vector<JournalTable> tables;  // the lists in the order they are written, table 9 last
};

std::string encode_journal(const Journal& j);
// False when the bytes are not a whole journal (wrong mark or version, cut short, checksum).
[[nodiscard]] bool decode_journal(std::string_view bytes, Journal& out);

// The journal folder of a data folder and the names in it.
std::string journal_folder(const std::string& data_folder);
std::string journal_path(const std::string& data_folder, const std::string& cpf, const std::string& terminal);

// The status line while another terminal holds a client's lock.
inline constexpr const char* kWaitClient = "Aguardando outro Terminal carregar dados...";

// The lock that serialises the saves and loads of one client. Released when destroyed.
class [[nodiscard]] ClientLock {
public:
    ClientLock() = default;
    ~ClientLock() { release(); }
    ClientLock(ClientLock&& other) noexcept : fd_(other.fd_), offset_(other.offset_) { other.fd_ = -1; }
    ClientLock& operator=(ClientLock&& other) noexcept;
    ClientLock(const ClientLock&) = delete;
    ClientLock& operator=(const ClientLock&) = delete;

    // One attempt.
    static ClientLock try_acquire(const std::string& data_folder, const std::string& cpf);
    // Waits (showing `waiting` on the status line) until it has the lock; an invalid lock
    // when the operator pressed Esc.
    static ClientLock acquire(const std::string& data_folder, const std::string& cpf, Operator& op,
                              const std::string& waiting);
    bool held() const { return fd_ >= 0; }
    void release();

private:
    int fd_ = -1;
    std::int64_t offset_ = 0;
};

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

// Writes the journal durably at journal_path(). The caller holds the client's lock.
void write_journal(const std::string& data_folder, const Journal& j);

// Applies a journal to the tables of access.settings.data_folder and removes it
// (`path`). The caller holds the client's lock. Each table is opened exclusively,
// waiting with "Aguardando outro Terminal carregar dados..." until it opens or Esc
// (GaveUp: the journal stays for a later retry). Tables 1-21 are left closed, except
// table 9 when it was open before (reopened shared in its area).
[[nodiscard]] ApplyResult apply_journal(store::Access& access, const Journal& j, const std::string& path);

// Completes the unfinished journals of the client (the caller holds its lock) in the
// order they were written; removes half-written ones and sets damaged ones aside (".BAD",
// reported). Answers how many were completed, -1 when one could not be.
int complete_client_journals(store::Access& access, const std::string& cpf);

// Completes every unfinished journal of the data folder whose client nobody is saving or
// loading now: for start-up, a change of data folder, and before any load. Answers how
// many were completed.
int complete_pending_saves(store::Access& access);

// A table is packed after a save when its deleted records are more than half of it and
// at least this many.
inline constexpr std::uint32_t kPackMinimumDeleted = 500;

}  // namespace tarvo::declarations
