// The journal file of a save: the client's whole new state, durable before any table
// of the data folder is touched (journal.h applies it).
//
// Journal file "SAL" + CPF + "_" + terminal + ".JRN" in the data folder's "JOURNAL":
//   "TARVOJRN" version(u32) sequence(u64, ns) CPF(11) terminal(2) flags(u32) tables(u32)
//   per table: number(u32) fields(u32) {name(11, NUL-padded) type(1) length(u16)
//              decimals(u8)} records(u32) record images (deletion flag first)
//              loaded(u8: 0 or 1) [generation(u32) count(u32) rows(u32)
//              {record number(u32) record image}]
//   CRC-32 of everything before it (u32). Little-endian throughout.
// The register record (table 9) is the last table and holds one record. Version 1 had no
// account of the load.
//
// The journal of a group of saves (a batch commits its clients' saves in groups, one
// journal and one sync for the group): "GRP" + first CPF + "_" + terminal + ".JRN",
//   "TARVOGRP" version(u32) members(u32) {length(u32) a member's journal as above}
//   CRC-32 of everything before it (u32).
// Durable, it stands for every member's save at once; each member is replayed as a
// journal of its own would be.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/field.h"

namespace tarvo::declarations {

// The client's rows of one table as the declaration being saved read them (when it was
// loaded, or last saved): the rows its save replaces. Rows the client gained otherwise
// since (moved to it by another program editing their CPF) are not among them.
struct LoadedRows {
    bool known = false;            // false: no account of the load (a journal of version 1)
    std::uint32_t generation = 0;  // of the table file then; 0: its record numbers no longer hold
    std::uint32_t count = 0;       // the table's records then
    std::vector<std::uint32_t> recnos;
    std::vector<std::string> images;  // in the layout of the JournalTable's fields
};

// One table's records of the client, in the layout they were taken in.
struct JournalTable {
    int number = 0;
    std::vector<store::FieldDef> fields;
    std::vector<std::string> records;  // record images of that layout
    LoadedRows loaded;
};

struct Journal {
    std::string cpf;
    std::string terminal;
    std::uint64_t sequence = 0;        // when it was written (ns since the epoch)
    std::vector<JournalTable> tables;  // the lists in the order they are written, table 9 last
};

std::string encode_journal(const Journal& j);

// A change of several clients at once (a CPF change, a part copy between clients, a
// deletion or recovery of clients): their journals, durable together in one file before
// any table is touched, then applied in order. Each journal holds its client's whole new
// state, so applying them again after a crash gives the same result.
// A deletion also keeps each deleted client's declaration, for a later recovery, as a
// journal file "EXC" + CPF + "_" + sequence + ".JRN" written when the operation is applied;
// a recovery names the kept files it used, removed when it is applied.
//   "TARVOOPE" version(u32) sequence(u64) journals(u32) {length(u32) journal}
//   kept(u32) {length(u32) journal} forgotten(u32) {length(u32) name}
//   CRC-32 of everything before it (u32). File "OPE" + terminal + "_" + sequence + ".JRN".
struct Operation {
    std::uint64_t sequence = 0;
    std::vector<Journal> journals;
    std::vector<Journal> kept;
    std::vector<std::string> forgotten;  // names of kept files, in the journal folder
};
std::string encode_operation(const Operation& o);
[[nodiscard]] bool decode_operation(std::string_view bytes, Operation& out);
std::string operation_path(const std::string& data_folder, const std::string& terminal, std::uint64_t sequence);
// The name of a deleted client's kept declaration (in the journal folder).
std::string kept_name(const Journal& j);
// False when the bytes are not a whole journal (wrong mark or version, cut short, checksum).
[[nodiscard]] bool decode_journal(std::string_view bytes, Journal& out);

// A group's journal: its members in the order they are applied.
std::string encode_group_journal(const std::vector<Journal>& members);
// False when the bytes are not a whole group journal (or a member is not a whole journal).
[[nodiscard]] bool decode_group_journal(std::string_view bytes, std::vector<Journal>& out);

// The journal folder of a data folder and the names in it.
std::string journal_folder(const std::string& data_folder);
std::string journal_path(const std::string& data_folder, const std::string& cpf, const std::string& terminal);
// A group's journal, named by its first member (whose lock its writer holds).
std::string group_journal_path(const std::string& data_folder, const std::string& first_cpf,
                               const std::string& terminal);
// Creates the journal folder when it is missing (durably).
void ensure_journal_folder(const std::string& data_folder);

}  // namespace tarvo::declarations
