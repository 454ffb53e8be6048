// The one way the program opens, creates, locks and indexes its tables: numbered work
// areas, opening with bounded retries, record/file/append locks with waits on the clock,
// and the maintenance routines that rebuild indexes and remove deleted records.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/operator.h"
#include "store/catalogue.h"
#include "store/table.h"

namespace tarvo::store {

struct AccessSettings {
    std::string data_folder;     // LOCARQ: the per-declaration tables
    std::string install_folder;  // ARQDEF: shared and shipped tables
    std::string work_folder;     // LOCTRAB: the terminal's working copies
    std::string terminal = "00"; // NUSU
    bool MOS_MENS = false;       // show "Verificando o Arquivo" and index messages
    bool REFAZ_IND = false;      // rebuild the indexes on every open
    std::string APELIDO;         // alias for the next open; cleared after it
    // A batch over many clients: the declaration tables of the data folder are set aside
    // between clients (release()) instead of closed, and the working copies stay open, their
    // records replaced in place for the next client.
    bool batch = false;
};

// An index order to open: its key and its file (a full path without extension).
struct IndexFile {
    std::string key;
    std::string file;
};

class Access {
public:
    explicit Access(Operator& op) : op_(op) {}
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;

    AccessSettings settings;
    Operator& op() { return op_; }

    // Work areas: the table's number and role (a working copy sits beside its table).
    Table& area(WorkArea area);
    Table& area(int number) { return this->area(WorkArea{number, Role::Table}); }
    Table& copy(int number) { return this->area(WorkArea{number, Role::WorkingCopy}); }
    bool is_open(WorkArea area) const;
    void close(WorkArea area);
    void close(int number) { close(WorkArea{number, Role::Table}); }
    // Done with table `number` for now: closed, or in a batch set aside with no lock held
    // (Table::suspend) for the next client to take up again.
    void release(int number);
    void close_all();
    void FECHA_PROV();  // closes the working copies (a batch keeps them open, written)
    void FECHA_TODO();  // closes tables 1-21 except 9, and the working copies

    // Full path (without extension) of a table's file, or of its working copy.
    std::string path_of(const TableDef& table, Role role = Role::Table, const std::string& alt_file = {}) const;
    std::vector<IndexFile> indexes_of(const TableDef& table, Role role, const std::string& table_path) const;

    // Creates the empty table `number` at `path`; false when the number has no layout the
    // program creates. DEFINE gets its parameter record with the defaults.
    [[nodiscard]] bool CRIA(int number, const std::string& path);
    // Opens `file` in `area` with up to three indexes, creating the table when missing and
    // building missing, asked-for or untrusted indexes (packing when the first is missing).
    [[nodiscard]] bool ABREARQ(WorkArea area, bool exclusive, const std::string& file, const std::vector<IndexFile>& indexes);
    // Opens one table without indexes with `tries` one-second tries (0 = until it opens
    // or Esc).
    [[nodiscard]] bool NETUSE(Table& table, const std::string& file, bool exclusive, int tries);
    // A table found damaged on opening (`reason`: what disagrees, Table::damage()): tells
    // the operator, naming it, and offers the repair that keeps every record found in the
    // file; a batch answers no and the table stays untouched. True when it was repaired
    // (open it again).
    [[nodiscard]] bool offer_repair(const std::string& path, const std::string& reason);
    [[nodiscard]] bool REC_LOCK(Table& table, double seconds = 2);
    [[nodiscard]] bool FIL_LOCK(Table& table, double seconds = 2);
    [[nodiscard]] bool ADD_REC(Table& table, double seconds = 2);
    // Opens a table of the catalogue by number (0 = the start-up set) in its area, with
    // the open mode its kind allows. `alt_file` picks one of a table's other files.
    [[nodiscard]] bool ABERTURA(int number, bool exclusive = false, const std::string& alt_file = {});
    // Opens the working copy of table `number` (exclusive, in the work folder).
    [[nodiscard]] bool open_working_copy(int number);
    // Moves up to `n` records for a list browser; the records actually moved.
    long SKIPPED(Table& table, long n, bool allow_append);

    // Rebuilds every index and removes deleted records in the given data folders and in
    // the installation folder, after the operator confirms; a damaged table met on the way
    // is offered for repair (offer_repair).
    [[nodiscard]] bool REINDEXA(const std::vector<std::string>& data_folders);
    // Rebuilds the indexes of the per-declaration tables of `folder` (modes 1, 3, 4) and,
    // for the installation folder in modes 1 and 4, packs its shared tables.
    [[nodiscard]] bool REORG(const std::string& folder, int mode);

private:
    // A batch: the table `number` set aside by release() taken up again for ABERTURA, when
    // it is still the file of `path` with all its indexes; false (closed) otherwise.
    [[nodiscard]] bool take_up_again(int number, bool exclusive, const std::string& path);
    [[nodiscard]] bool build_indexes(Table& table, const std::string& path, bool exclusive,
                       const std::vector<IndexFile>& indexes);
    [[nodiscard]] bool open_with_retries(Table& table, const std::string& path, bool exclusive, int tries);
    void show(const std::string& text);

    Operator& op_;
    std::map<std::pair<int, int>, std::unique_ptr<Table>> areas_;
};

// The installation parameters' record as created (dates of the filing year's quotas ...).
std::vector<std::pair<std::string, Value>> define_defaults();

}  // namespace tarvo::store
