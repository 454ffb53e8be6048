/*
 * Converts one client's records from last year's table files into this year's rows.
 * read_table_file loads a whole file into a PriorTable: its layout, the raw image of each live
 * record, that record's 1-based number, and an index from the trimmed CPF text to image positions.
 * A PriorFolder keeps these tables by number. prior_folder_list gives candidate folders,
 * read_prior_folder loads one, and prior_clients lists its CPFs. CONV_ZORVAIR builds the register
 * and each table's rows for one CPF, with help from carry_assets, AJUS_DESP and VE_IDADE. It
 * judges every row before replacing anything through a ClientChange and committing.
 */
#include "import/previous_year.h"

#include <algorithm>
#include <cmath>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "declarations/data_tables.h"
#include "import/client_rows.h"
#include "store/catalogue.h"
#include "store/file.h"
#include "store/municipalities.h"
#include "store/names.h"
#include "store/table.h"
#include "tax/loaded_values.h"

namespace tarvo::import {
namespace {
using year::CANOANTER;
using year::NANOANTER;

// Builds the file name from "IMP", the table number zero-padded to two digits, CANOANTER and
// ".DBF"; n = 9 gives "IMP09", then CANOANTER, then ".DBF".
std::string prior_name(int n) { return "IMP" + STRZERO(n, 2) + CANOANTER + ".DBF"; }

// The tables a client's conversion reads.
constexpr int kPriorTables[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 15, 16, 17, 18, 20};

// A table file read whole without opening it for writing; `out.present` stays false when
// the file is missing.
bool read_table_file(const std::string& folder, const std::string& file, PriorTable& out, std::string& why) {
    // Resets every member, so a reused PriorTable keeps no rows or index from an earlier file.
    out = {};
    out.file = file;
    const std::string path = store::find_file(store::join_path(folder, out.file));
    // A missing file is not an error: the result is true with `present` false. Callers can
    // therefore tell an absent file (true) from a damaged one (false with `why` set).
    if (path.empty()) return true;
    try {
        const store::File f = store::File::open(path, false);
        const store::DbfFileHeader h = store::read_header(f);
        // A non-empty damage message stops the read before any record is loaded.
        const std::string damage = store::header_damage(f, h, false);
        if (!damage.empty()) {
            why = out.file + ": " + damage;
            return false;
        }
        out.layout = h.layout;
        const std::uint32_t len = h.header.record_length;
        // All records are read in one call starting at header_length; three records of 120 bytes
        // read 360 bytes. An empty file skips the read.
        std::string bytes(std::size_t(h.header.record_count) * len, ' ');
        if (!bytes.empty()) f.read_exact(h.header.header_length, bytes.data(), bytes.size());
        const int cpf_field = out.layout.find("CPF");
        for (std::uint32_t r = 0; r < h.header.record_count; ++r) {
            std::string image = bytes.substr(std::size_t(r) * len, len);
            // A '*' in the first byte marks a deleted record. It is skipped, but `r + 1` still
            // counts it, so if record 2 is deleted, recnos holds 1 and 3.
            if (image[0] == '*') continue;
            out.recnos.push_back(r + 1);
            if (cpf_field >= 0) {
                const store::FieldDef& fd = out.layout.field(std::size_t(cpf_field));
                // The key is the trimmed CPF text, and the value is the image's position, not its
                // record number. It is pushed before the image, so images.size() is that position.
                // A layout without CPF builds no index, and `of` then finds nothing.
                out.by_cpf[trim(image.substr(out.layout.offset(std::size_t(cpf_field)), std::size_t(fd.length)))].push_back(
                    out.images.size());
            }
            out.images.push_back(std::move(image));
        }
    } catch (const std::exception& e) {
        // Any exception while opening or reading becomes a false result prefixed with the file
        // name; `present` stays false even if some images were stored.
        why = out.file + ": " + e.what();
        return false;
    }
    out.present = true;
    return true;
}

// Copies `field` of a prior record into the row, converted to this year's type.
void copy(Row& to, const PriorTable& t, std::size_t i, std::string_view field, Faults& faults, std::string_view into = {}) {
    // `into` names a destination field with a different name, as when RECIBOATU is copied into
    // RECIBOANT.
    const std::string_view target = into.empty() ? field : into;
    const int from = t.layout.find(field);
    const int dest = to.layout().find(target);
    // A field absent from either layout is skipped silently, with no fault recorded.
    if (from < 0 || dest < 0) return;
    const store::FieldDef& fd = t.layout.field(std::size_t(from));
    Value v = t.get(i, field);
    try {
        // The value is converted to the destination field's definition. If that throws, a fault
        // with the prior record number is recorded and the field is left unset.
        v = store::convert_value(fd, v, to.layout().field(std::size_t(dest)));
    } catch (const std::exception&) {
        faults.push_back({int(t.recnos[i]), std::string(field), cp("valor que não cabe no campo deste ano")});
        return;
    }
    // Right-trimming drops the old field's fixed-width padding before the value is stored.
    if (v.is_text()) v = Value(trim_right(v.text()));
    // Faults raised by put carry the prior record number, so the operator can find the source
    // record.
    to.put(target, v, faults, int(t.recnos[i]));
}

bool read_prior_table(const std::string& folder, int n, PriorTable& out, std::string& why) {
    return read_table_file(folder, prior_name(n), out, why);
}

}  // namespace

// Maps each CODBEM, rounded to an int, to its trimmed DESPBEM text from work area 46. Empty texts
// are left out, and a later duplicate code overwrites an earlier one. If the area cannot be
// opened, the map is empty, and AJUS_DESP then makes no expense rows.
std::map<int, std::string> expense_texts(store::Access& access) {
    std::map<int, std::string> out;
    if (!access.ABERTURA(46)) return out;
    store::Table& t = access.area(46);
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip()) {
        const std::string text = trim(t.get("DESPBEM").text());
        if (!text.empty()) out[int(std::lround(t.get("CODBEM").number()))] = text;
    }
    // The area is closed only on the path where it was opened.
    access.close(46);
    return out;
}

// `i` is a position in images, not a record number, and it is not range-checked. An unknown field
// gives an empty Value. Otherwise the field's bytes are cut from the image at its layout offset
// and decoded.
Value PriorTable::get(std::size_t i, std::string_view field) const {
    const int f = layout.find(field);
    if (f < 0) return Value();
    const store::FieldDef& fd = layout.field(std::size_t(f));
    return store::decode_field(fd, std::string_view(images[i]).substr(layout.offset(std::size_t(f)), std::size_t(fd.length)));
}

// A missing or non-numeric field reads as 0.0, so absent columns add nothing to sums.
double PriorTable::num(std::size_t i, std::string_view field) const {
    const Value v = get(i, field);
    return v.is_number() ? v.number() : 0.0;
}

// Gives an empty string for a missing or non-text field; text values are trimmed on both sides.
std::string PriorTable::text(std::size_t i, std::string_view field) const {
    const Value v = get(i, field);
    return v.is_text() ? trim(v.text()) : "";
}

// An unknown CPF gets a static empty vector, so callers can loop over the result without checking
// it. The reference stays valid while the table lives.
const std::vector<std::size_t>& PriorTable::of(const std::string& cpf) const {
    static const std::vector<std::size_t> none;
    const auto it = by_cpf.find(cpf);
    return it == by_cpf.end() ? none : it->second;
}

// A table number that was never loaded gets a static empty PriorTable: no rows, `present` false.
const PriorTable& PriorFolder::table(int n) const {
    static const PriorTable none;
    const auto it = tables.find(n);
    return it == tables.end() ? none : it->second;
}

// Only tables 1 to 5 are checked, and their names are listed in table order, so the first entry is
// the lowest missing number.
std::vector<std::string> missing_prior_tables(const std::string& folder) {
    std::vector<std::string> out;
    for (int n = 1; n <= 5; ++n)
        if (store::find_file(store::join_path(folder, prior_name(n))).empty()) out.push_back(prior_name(n));
    return out;
}

// Tables 1 to 5 and 9 must exist, or `why` names the first missing file. The other numbers in
// kPriorTables may be absent and then stay empty. The loop stops at the first read failure, and
// the tables read so far remain in `out`.
bool read_prior_folder(const std::string& folder, PriorFolder& out, std::string& why) {
    out = {};
    out.folder = folder_path(folder);
    const std::vector<std::string> missing = missing_prior_tables(out.folder);
    if (!missing.empty()) {
        why = cp("Não encontrado o Arquivo ") + missing.front() + " em " + out.folder;
        return false;
    }
    if (store::find_file(store::join_path(out.folder, prior_name(9))).empty()) {
        why = cp("Não encontrado o Arquivo ") + prior_name(9) + " em " + out.folder;
        return false;
    }
    // out.tables[n] creates an entry even for a missing file, so table(n) then returns an empty
    // table that has its file name set.
    for (int n : kPriorTables)
        if (!read_prior_table(out.folder, n, out.tables[n], why)) return false;
    return true;
}

// Reads table 50's file for `terminal` from the install folder. It returns the distinct non-empty
// DIRETOR values in file order. Unlike read_table_file, a missing file is a failure here.
bool prior_folder_list(const std::string& install, const std::string& terminal, std::vector<std::string>& folders,
                       std::string& why) {
    folders.clear();
    PriorTable t;
    const std::string file = store::table_file(*store::find_table(50), terminal) + ".DBF";
    if (!read_table_file(folder_path(install), file, t, why)) return false;
    if (!t.present) {
        why = cp("Não encontrado o arquivo com as pastas do ano anterior");
        return false;
    }
    for (std::size_t i = 0; i < t.images.size(); ++i) {
        const std::string folder = t.text(i, "DIRETOR");
        // The linear search keeps the first occurrence of each folder and preserves file order.
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    return true;
}

// Table 80's file is named with an empty terminal. A missing file gives true with `present` false,
// so callers must check `present`.
bool read_prior_history(const std::string& install, PriorTable& out, std::string& why) {
    return read_table_file(folder_path(install), store::table_file(*store::find_table(80), "") + ".DBF", out, why);
}

// Distinct non-empty CPFs of table 9 in record order. The list is empty if table 9 was not loaded.
std::vector<std::string> prior_clients(const PriorFolder& prior) {
    std::vector<std::string> out;
    const PriorTable& reg = prior.table(9);
    for (std::size_t i = 0; i < reg.images.size(); ++i) {
        const std::string cpf = reg.text(i, "CPF");
        if (!cpf.empty() && std::find(out.begin(), out.end(), cpf) == out.end()) out.push_back(cpf);
    }
    return out;
}

// Returns whether a dependant stays. A missing birth date always keeps them, and only the birth
// year is compared with NANOANTER. Codes 21 and 24 ask the operator with 'N' as default, and
// answering 'S' drops the dependant. Codes 41 (same year limit) and 22 and 25 (a 25-year limit)
// are dropped after a message. Every other code stays.
bool VE_IDADE(Operator& op, int code, Date birth, const std::string& name) {
    if (birth.empty()) return true;
    const int year = birth.year();
    // With NANOANTER 2023, the limit is 2001: a code-21 dependant born in 2001 triggers the
    // question, one born in 2002 is kept without asking.
    if ((code == 21 || code == 24) && year <= NANOANTER - 22)
        return op.ask_yes_no("Dependente:  " + pad_right(name, 41) +
                                 cp("\nO dependente completou 22 anos. A menos que ele seja  \nincapacitado física ou "
                                    "mentalmente não pode permanecer\nmais como dependente. Retira-o da relação?        "),
                             'N') != 'S';
    if (code == 41 && year <= NANOANTER - 22) {
        op.message("Dependente:" + pad_right(name, 37) +
                   cp("\nO menor pobre completou 22 anos e não pode ficar\nEle foi retirado da relação de dependentes."));
        return false;
    }
    if ((code == 22 || code == 25) && year <= NANOANTER - 25) {
        op.message("Dependente:" + pad_right(name, 36) +
                   cp("\nO dependente completou 25 anos e não pode ficar\nEle foi retirado da relação de dependentes."));
        return false;
    }
    return true;
}

// Carries one client's items of table 4 (prefix I7_) or 5 (prefix I8_) into new rows. A row with a
// non-zero field 1 starts an item, and rows numbered 0 continue it. Each carried row's closing
// value (field 4) becomes both field 3 and field 4. A row with a start value and no closing value
// is dropped unless MOST_VEND is 'S', together with the value-less rows held before it. Each
// dropped row lowers later item numbers by one.
std::vector<Row> carry_assets(const PriorTable& t, const std::string& cpf, int table, char MOST_VEND) {
    const std::string p = table == 4 ? "I7_" : "I8_";
    const std::vector<std::size_t>& rows = t.of(cpf);
    // The blocks: an item's first row and the rows numbered 0 that follow it.
    std::vector<std::size_t> block_of(rows.size());
    std::vector<std::size_t> block_first;
    // The first row always starts a block, even if its item number is 0.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (k == 0 || t.num(rows[k], p + "1") != 0) block_first.push_back(k);
        block_of[k] = block_first.size() - 1;
    }
    const auto block_end = [&](std::size_t b) { return b + 1 < block_first.size() ? block_first[b + 1] : rows.size(); };
    // A block's code is the first non-zero field 5 among its rows, or 0 when none has one.
    const auto block_code = [&](std::size_t b) {
        for (std::size_t k = block_first[b]; k < block_end(b); ++k)
            if (t.num(rows[k], p + "5") != 0) return int(std::lround(t.num(rows[k], p + "5")));
        return 0;
    };
    std::vector<Row> out;
    int dropped = 0;
    Faults ignored;
    const auto carry = [&](std::size_t k) {
        const std::size_t i = rows[k];
        const std::size_t b = block_of[k];
        Row r(table);
        r.put("CPF", Value(cpf), ignored, 0);
        // Rows are numbered 1, 11, 21, … by their position in the output.
        r.put(p + "0", Value(double(out.size() * 10 + 1)), ignored, 0);
        const double item = t.num(i, p + "1");
        // Continuation rows stay 0, and items are renumbered around drops: with items 1, 2 and 3
        // and item 2 dropped, item 3 becomes 2.
        r.put(p + "1", Value(item == 0 ? 0.0 : item - dropped), ignored, 0);
        copy(r, t, i, p + "2", ignored);
        copy(r, t, i, p + "5", ignored);
        const double end = t.num(i, p + "4");
        r.put(p + "3", Value(end), ignored, 0);
        r.put(p + "4", Value(end), ignored, 0);
        if (table == 5) {
            r.put("I8_6", Value(end), ignored, 0);
        } else {
            r.put("I7_9", Value(end), ignored, 0);
            const int code = block_code(b);
            // These code ranges get 0.01 in I7_4. That non-zero value also keeps such a row out of
            // the merge below.
            if ((code >= 41 && code <= 50) || (code >= 61 && code <= 79)) r.put("I7_4", Value(0.01), ignored, 0);
            // The per-item fields below come from the block's first row, whatever row is being
            // carried.
            const std::size_t first = rows[block_first[b]];
            for (const char* f : {"I7_6", "JA_FEZ", "ENDEIMO", "NUMIMO", "COMPIMO", "BAIRIMO", "CEPIMO", "UFIMO", "MUNICIMO",
                                  "CODMIMO", "REGISTRO", "MATRICU", "LIVRORG", "AREAIMO", "UNIDADE", "CARTORIO", "DATA_IMO",
                                  "REG_IPTU", "REG_NIRF", "RENAVAM", "REG_AVI", "REG_BAR", "AGENCBAN", "CONTABAN", "DVBAN",
                                  "CPF_CNPJ", "CPFDEP", "NROBANCO"})
                copy(r, t, first, f, ignored);
            // Scans the block backwards, so I7_7 and I7_8 come from its last row that has either
            // one filled.
            for (std::size_t q = block_end(b); q-- > block_first[b];)
                if (!t.text(rows[q], "I7_7").empty() || !t.text(rows[q], "I7_8").empty()) {
                    copy(r, t, rows[q], "I7_7", ignored);
                    copy(r, t, rows[q], "I7_8", ignored);
                    break;
                }
        }
        out.push_back(std::move(r));
    };
    std::vector<std::size_t> held;
    double current = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::size_t i = rows[k];
        const double item = t.num(i, p + "1");
        // A higher item number releases the held value-less rows, so an item whose rows all have
        // zero values is still carried once the next item starts.
        if (item > current) {
            for (std::size_t h : held) carry(h);
            held.clear();
        }
        if (item != 0) current = item;
        const double start = t.num(i, p + "3"), end = t.num(i, p + "4");
        // Rows with both values zero wait in `held` until a later row decides whether they are
        // carried or dropped.
        if (start == 0 && end == 0) {
            held.push_back(k);
        } else if (end != 0 || MOST_VEND == 'S') {
            for (std::size_t h : held) carry(h);
            held.clear();
            carry(k);
        } else {
            // Drops the held rows as well, but `dropped` counts only this row.
            held.clear();
            ++dropped;
        }
    }
    // Assets: a row without values followed by rows numbered 0 takes their text and values.
    if (table == 4)
        for (std::size_t k = 0; k + 1 < out.size(); ++k)
            while (k + 1 < out.size() && out[k].get("I7_3").number() == 0 && out[k].get("I7_4").number() == 0 &&
                   out[k + 1].get("I7_1").number() == 0) {
                // The rows' texts are joined with a space. The values come from the following row,
                // which is then erased. The while loop repeats this for further rows numbered 0.
                // I7_0 numbers are not reassigned, so gaps remain.
                out[k].put("I7_2", Value(trim(out[k].text("I7_2") + " " + out[k + 1].text("I7_2"))), ignored, 0);
                for (const char* f : {"I7_3", "I7_4", "I7_9"}) out[k].put(f, out[k + 1].get(f), ignored, 0);
                out.erase(out.begin() + std::ptrdiff_t(k + 1));
            }
    return out;
}

// Groups assets the same way: a row and the following rows with I7_1 zero. The code is the first
// non-zero I7_5 in the group, and the value is I7_4 of that row, or of the group's first row when
// no code is found. One table-10 row is added per qualifying group, and the sum of its monthly
// amounts is returned.
double AJUS_DESP(const std::vector<Row>& assets, const std::map<int, std::string>& expense_texts, const std::string& cpf,
                 std::vector<Row>& expenses) {
    double total = 0;
    Faults ignored;
    for (std::size_t k = 0; k < assets.size();) {
        std::size_t end = k + 1;
        while (end < assets.size() && assets[end].get("I7_1").number() == 0) ++end;
        int code = 0;
        std::size_t holder = k;
        for (std::size_t q = k; q < end && code == 0; ++q)
            if (assets[q].get("I7_5").number() != 0) {
                code = int(std::lround(assets[q].get("I7_5").number()));
                holder = q;
            }
        const double value = assets[holder].get("I7_4").number();
        // The value is spread over 120 months: 1200.00 gives 10.00. A value of 0.01 rounds to
        // 0.00, and such groups add nothing.
        const double monthly = ROUND(value / 120.0, 2);
        const auto text = expense_texts.find(code);
        // Code 14 and codes with no text in expense_texts make no expense row.
        if (code != 14 && value != 0 && monthly != 0 && text != expense_texts.end()) {
            Row r(10);
            r.put("CPF", Value(cpf), ignored, 0);
            r.put("CODDESP", Value(code), ignored, 0);
            // The description is the first 25 characters of the group's first row text, even when
            // the code came from a later row.
            r.put("DESCRITEM", Value(assets[k].text("I7_2").substr(0, 25)), ignored, 0);
            r.put("DESCDESP", Value(text->second), ignored, 0);
            r.put("VALODESP", Value(monthly), ignored, 0);
            expenses.push_back(std::move(r));
            total += monthly;
        }
        k = end;
    }
    return total;
}

// Returns Failed, Declined, Existing or Done. The client's rows are built from the prior tables,
// then judged as a whole. The register and every table are written through one ClientChange only
// if no fault was found, and only a successful commit gives Done.
Converted CONV_ZORVAIR(ImportEnv& env, const PriorFolder& prior, const std::string& cpf, const ConversionAnswers& answers,
                       std::string& why) {
    Operator& op = env.access.op();
    const PriorTable& reg9 = prior.table(9);
    const PriorTable& sum1 = prior.table(1);
    // A client missing from table 9 fails before anything is checked or asked.
    if (reg9.of(cpf).empty()) {
        why = cp("não está no cadastro do ano anterior");
        return Converted::Failed;
    }
    // Every value of the client's rows of last year judged as the forms judge it.
    {
        std::vector<std::string> faults;
        for (const auto& [n, t] : prior.tables) {
            // Table 9 is not passed to value_faults; the register is only judged later through its
            // copied fields.
            if (n == 9) continue;
            for (std::size_t i : t.of(cpf))
                for (const tax::ValueFault& f : tax::value_faults(n, t.layout, t.images[i]))
                    faults.push_back(tax::fault_text(t.file + ", registro " + std::to_string(t.recnos[i]), f));
        }
        if (!faults.empty()) {
            std::string text = "CPF " + cpf + cp(": valores que nenhum formulário aceita; não convertido:");
            // At most ten faults are shown to the operator, and `why` gets the first.
            for (std::size_t k = 0; k < faults.size() && k < 10; ++k) text += "\n" + faults[k];
            op.error(text);
            why = faults.front();
            return Converted::Failed;
        }
    }
    ClientChange change(env.access);
    // A client already present this year gives Existing, whether begin succeeds or not, so
    // existing rows are never replaced.
    if (!change.begin(cpf, why)) return change.registered() ? Converted::Existing : Converted::Failed;
    if (change.registered()) return Converted::Existing;

    // Only the first table-9 row for the CPF is used.
    const std::size_t r9 = reg9.of(cpf).front();
    const std::vector<std::size_t>& s1 = sum1.of(cpf);
    if (!s1.empty()) {
        const std::string second = cp("\nDeseja convertê-la para uma retificação?");
        // Asked only when a summary row exists, with 'N' as default. Refusing returns Declined
        // before anything is written.
        if (sum1.text(s1.front(), "DecFinal") == "S" &&
            op.ask_yes_no(cp("Essa e uma declaração final de espólio.") + second, 'N') != 'S') {
            why = cp("declaração final de espólio não convertida");
            return Converted::Declined;
        }
        if (sum1.text(s1.front(), "DecSaida") == "S" &&
            op.ask_yes_no(cp("Essa foi uma declaração saída definitiva.") + second, 'N') != 'S') {
            why = cp("declaração de saída definitiva não convertida");
            return Converted::Declined;
        }
    }
    Faults faults;
    // The register.
    Row reg(9);
    for (const char* f : {"CPF",       "NOMECONTR", "TIPOEND",   "ENDERECO",  "NUMERO",    "COMPLEM",   "BAIRRO",    "CEP",
                          "CODMUNI",   "MUNICIPIO", "EXTERIOR",  "EBRASIL",   "UF",        "PROCBRASIL", "RUX_EXTER", "CODEMB",
                          "NASCIMENTO", "CGCPAGADOR", "CPFCONJU", "BANCO",     "AGENCIA",   "CONTACO",   "TITULO",    "TEMRURAL",
                          "CDPRO",     "OCUPACAO",  "CODAT",     "DESCRAT",   "TELEFO",    "NROFAX",    "REGPROF",   "EMAIL",
                          "USAPADRAO", "CONJPAD",   "I9_4",      "I9_5",      "TELCELU",   "TELESCR",   "TELSECR",   "ULTRESI",
                          "ULTIMOV",   "CODPAIS",   "VALOREC",   "E_INVALIDO", "NROBEN1",  "NROBEN2",   "SENACESSO", "VALIDSENA",
                          "CODACESSO", "NIT_TIT",   "EMPRESA"})
        copy(reg, reg9, r9, f, faults);
    // DDDTEL is always set, even when empty, while DDDFAX is set only when non-empty.
    reg.put("DDDTEL", Value(reg9.text(r9, "DDDTEL")), faults, 0);
    if (!reg9.text(r9, "DDDFAX").empty()) reg.put("DDDFAX", Value(reg9.text(r9, "DDDFAX")), faults, 0);
    // Last year's RECIBOATU is stored in this year's RECIBOANT.
    copy(reg, reg9, r9, "RECIBOATU", faults, "RECIBOANT");
    reg.put("ESTATUS", Value(1), faults, 0);
    reg.put("ORDEM", Value(0), faults, 0);
    reg.put("NOVO", Value("S"), faults, 0);
    // The summary.
    std::vector<Row> summary(1, Row(1));
    Row& s = summary.front();
    s.put("CPF", Value(cpf), faults, 0);
    if (!s1.empty())
        for (const char* f : {"DESPALIM", "OUTRDES", "CAL_AUTO", "INDALERTA", "DESPNAO", "CpfInvent", "NomInvent"})
            copy(s, sum1, s1.front(), f, faults);
    s.put("SO_REC", Value(true), faults, 0);
    // A positive IMPPGRE goes to IMPOANTER. A negative one goes to I3_23 as a positive amount, so
    // -150 gives 150. Zero sets neither.
    const double paid = reg9.num(r9, "IMPPGRE");
    if (paid > 0) s.put("IMPOANTER", Value(paid), faults, 0);
    if (paid < 0) s.put("I3_23", Value(-paid), faults, 0);
    // The income items.
    std::vector<Row> items;
    const PriorTable& t2 = prior.table(2);
    const char* amounts[] = {"I1_4", "I1_15", "I1_16", "I1_17", "I1_18", "I1_32", "I1_33", "I1_37", "I1_38"};
    for (std::size_t i : t2.of(cpf)) {
        const std::string kind = t2.text(i, "I1_1");
        // These kinds are never carried, and rows whose nine amounts sum to zero are skipped too.
        if (kind == "R" || kind == "A" || kind == "P" || kind == "E" || kind == "I" || kind == "L") continue;
        double sum = 0;
        for (const char* f : amounts) sum += t2.num(i, f);
        if (sum == 0) continue;
        // For kind F, CBUSPFIS '1' drops every row, and '2' keeps only rows whose I1_41 is "A".
        // Any other answer keeps them all.
        if (kind == "F" && (answers.CBUSPFIS == '1' || (answers.CBUSPFIS == '2' && t2.text(i, "I1_41") != "A"))) continue;
        Row r(2);
        r.put("CPF", Value(cpf), faults, 0);
        for (const char* f : {"I1_1", "I1_2", "I1_3", "I1_8", "I1_11", "I1_41"}) copy(r, t2, i, f, faults);
        // Kind F rows carry TIPOCR and no amounts. Other rows carry no amounts either, only 0.01
        // in each field that was positive last year.
        if (kind == "F") copy(r, t2, i, "TIPOCR", faults);
        else
            for (const char* f : amounts)
                if (t2.num(i, f) > 0) r.put(f, Value(0.01), faults, 0);
        items.push_back(std::move(r));
    }
    // Dependants, alimony recipients and heirs.
    std::vector<Row> dependants;
    const PriorTable& t3 = prior.table(3);
    for (std::size_t i : t3.of(cpf)) {
        const Value birth = t3.get(i, "DATADEPEN");
        if (!VE_IDADE(op, int(std::lround(t3.num(i, "CODIDEPEN"))), birth.is_date() ? birth.date() : Date(),
                      t3.text(i, "NOMEDEPEN")))
            continue;
        Row r(3);
        r.put("CPF", Value(cpf), faults, 0);
        for (const char* f : {"NOMEDEPEN", "CODIDEPEN", "DATADEPEN", "CPFDEPEN", "NITDEPEN"}) copy(r, t3, i, f, faults);
        // Kept dependants are renumbered 1, 2, … in order, so dropped ones leave no gaps.
        r.put("NRODEPEN", Value(int(dependants.size()) + 1), faults, 0);
        dependants.push_back(std::move(r));
    }
    // Payments.
    std::vector<Row> payments;
    const PriorTable& t6 = prior.table(6);
    for (std::size_t i : t6.of(cpf)) {
        const int code = int(std::lround(t6.num(i, "I6_3")));
        // Payment codes 0, 39 and 50 are not carried.
        if (code == 0 || code == 39 || code == 50) continue;
        Row r(6);
        r.put("CPF", Value(cpf), faults, 0);
        for (const char* f : {"I6_1", "I6_2", "I6_3", "I6_6"}) copy(r, t6, i, f, faults);
        payments.push_back(std::move(r));
    }
    // Assets and debts, with the expense estimate.
    std::vector<Row> assets = carry_assets(prior.table(4), cpf, 4, answers.MOST_VEND);
    std::vector<Row> debts = carry_assets(prior.table(5), cpf, 5, answers.MOST_VEND);
    // A property whose municipality code was never filled gets it from its municipality
    // and state, so that it goes to the filing program complete.
    for (Row& r : assets) {
        const std::string city = r.text("MUNICIMO"), uf = r.text("UFIMO");
        if (!r.text("CODMIMO").empty() || city.empty() || uf.empty()) continue;
        // An empty lookup result leaves CODMIMO unset.
        const std::string code = store::municipality_code(env.access, city, uf);
        if (!code.empty()) r.put("CODMIMO", Value(code), faults, 0);
    }
    std::vector<Row> expenses;
    const double monthly = AJUS_DESP(assets, expense_texts(env.access), cpf, expenses);
    // The expense total is monthly, so twelve months of it are added to any copied DESPNAO: 10.00
    // a month adds 120.00.
    if (monthly != 0) s.put("DESPNAO", Value(s.get("DESPNAO").number() + 12 * monthly), faults, 0);
    // Capital gains still to be received and gains of earlier years; the variable-income
    // losses carried.
    std::vector<Row> gains, lots;
    int sales = 0;
    bool last_earlier = false;
    const PriorTable& t7 = prior.table(7);
    const PriorTable& t8 = prior.table(8);
    for (std::size_t i : t7.of(cpf)) {
        const int kind = int(std::lround(t7.num(i, "TIPO_BEM")));
        // Kind 4 rows are skipped here; the second loop below builds its own kind-4 rows.
        if (kind == 4) continue;
        if (kind == 1) {
            const Value sold = t7.get(i, "DATA_ALI");
            const char* field = t7.num(i, "PERART31") > 0 ? "ULTRESI" : "ULTIMOV";
            const Value kept = reg.get(field);
            // The sale date fills ULTRESI or ULTIMOV, chosen by PERART31 > 0, only while that
            // register field is still empty, so the first dated sale wins.
            if (sold.is_date() && !sold.date().empty() && (!kept.is_date() || kept.date().empty())) reg.put(field, sold, faults, 0);
        }
        const double dife = t7.num(i, "VAL_DIFE"), recol = t7.num(i, "VAL_RECOL");
        bool carry = (t7.text(i, "VEN_PRAZO") == "S" && recol < t7.num(i, "VAL_ALI")) || t7.text(i, "VENDAANT") == "S";
        // When VAL_DIFE is positive and equals VAL_RECOL to the cent, nothing remains to carry.
        if (dife > 0 && ROUND(dife, 2) == ROUND(recol, 2)) carry = false;
        if (!carry) continue;
        ++sales;
        // Tracks only the last carried sale; it feeds the plural of the note below.
        last_earlier = t7.text(i, "VENDAANT") == "S";
        Row r(7);
        r.put("CPF", Value(cpf), faults, 0);
        r.put("BEM_NRO", Value(sales), faults, 0);
        for (const char* f : {"CPFALIEN", "RVAR_NRO", "DAY_TRADE", "TIPO_BEM", "NRO_ITEM", "CPFADQ", "CPF_DEPE", "MAISDE1",
                              "CPFNOME", "PER_TRI", "NOME_ADQ", "ESPC_BEM", "RUAIMO", "ENDEIMO", "NUMIMO", "COMPIMO", "BAIRIMO",
                              "CEPIMO", "MUNICIMO", "UFIMO", "DATA_ALI", "DATA_ADQ", "NOME_SOCIE", "CGC_SOCIE", "CID_SOCIE",
                              "EST_SOCIE", "IND_ALI", "VAL_ANTE", "VAL_ALI", "VAL_CORR", "CUS_ATUAL", "PEQ_VALOR", "VEN_PRAZO",
                              "NATUOPER", "PARCOMPRA", "PERART31", "USA_ART31", "VAL_PARTE", "OUTRAVEN", "VALALIUS", "DOLARAQU",
                              "DOLARVEN", "AQUI_US", "AQUI_BR", "ALIE_US", "ALIE_BR", "GCAP_US", "GCAP_BR", "CODEXTE",
                              "BEMBRASIL", "CM_PONDER", "MOV_ACAO"})
            copy(r, t7, i, f, faults);
        r.put("VENDAANT", Value("S"), faults, 0);
        r.put("GANHOAN", Value(t7.num(i, "VAL_TRIBU")), faults, 0);
        const bool abroad = t7.text(i, "BEMBRASIL") == "N" && kind == 2;
        const double received = abroad ? t7.num(i, "VAL_RECUS") : recol;
        // With a positive VAL_DIFE the balance is VAL_DIFE minus the amount received: 10000 less
        // 4000 gives 6000. Otherwise it is the sale value (VALALIUS and VAL_RECUS abroad) less the
        // amount received and VAL_CORR.
        const double balance = dife > 0 ? dife - received
                                        : (abroad ? t7.num(i, "VALALIUS") : t7.num(i, "VAL_ALI")) - received - t7.num(i, "VAL_CORR");
        r.put("VAL_DIFE", Value(balance), faults, 0);
        gains.push_back(std::move(r));
        if (t7.text(i, "PARCOMPRA") == "S")
            for (std::size_t k : t8.of(cpf)) {
                if (std::lround(t8.num(k, "BEM_NRO")) != std::lround(t7.num(i, "BEM_NRO"))) continue;
                Row lot(8);
                for (const store::FieldDef& f : lot.layout().fields()) copy(lot, t8, k, f.name, faults);
                lot.put("BEM_NRO", Value(sales), faults, 0);
                lots.push_back(std::move(lot));
            }
    }
    for (std::size_t i : t7.of(cpf)) {
        const int market = int(std::lround(t7.num(i, "RVAR_NRO")));
        const double december = t7.num(i, "REC_MES12");
        // Only market 17 with a negative December value or market 23 with a positive one makes a
        // row. They become markets 15 and 22, and the value moves to REC_MES01.
        if (!((market == 17 && december < 0) || (market == 23 && december > 0))) continue;
        Row r(7);
        r.put("CPF", Value(cpf), faults, 0);
        r.put("TIPO_BEM", Value(4), faults, 0);
        r.put("RVAR_NRO", Value(market == 17 ? 15 : 22), faults, 0);
        r.put("BEM_NRO", Value(0), faults, 0);
        copy(r, t7, i, "DAY_TRADE", faults);
        r.put("REC_MES01", Value(december), faults, 0);
        gains.push_back(std::move(r));
    }
    // The operator's notes and the partition shares.
    std::vector<Row> notes;
    const PriorTable& t11 = prior.table(11);
    const int coderr = t11.layout.find("CODERR");
    for (std::size_t i : t11.of(cpf)) {
        // Notes whose raw CODERR bytes are not blank are skipped. The image is read directly
        // because `text` would also treat a non-text value as empty.
        if (coderr >= 0 && !trim(std::string_view(t11.images[i])
                                     .substr(t11.layout.offset(std::size_t(coderr)),
                                             std::size_t(t11.layout.field(std::size_t(coderr)).length)))
                                .empty())
            continue;
        Row r(11);
        r.put("CPF", Value(cpf), faults, 0);
        copy(r, t11, i, "NOTAS", faults);
        notes.push_back(std::move(r));
    }
    if (sales > 0) {
        const double future = s1.empty() ? 0.0 : sum1.num(s1.front(), "VALFUTUR");
        // With a single sale, the wording turns plural only when VALFUTUR is positive and that
        // sale was VENDAANT.
        const bool plural = sales > 1 || (future > 0 && last_earlier);
        std::string text = std::string("Existe") + (plural ? "m" : "") + " ganho" + (plural ? "s" : "");
        text += future == 0 ? " de capital a receber com data anterior ao ano base"
                            : " de capital a receber R$ " + transform(Value(future), "@Ez 999,999,999.99");
        Row r(11);
        r.put("CPF", Value(cpf), faults, 0);
        r.put("OBSERV", Value(text), faults, 0);
        notes.push_back(std::move(r));
    }
    // The rural activity: properties, the result with the opening livestock, rural assets not
    // sold and the debts still owed.
    std::vector<Row> properties, results, rural_assets, rural_debts;
    // Rural tables are read only when the register says TEMRURAL is "S"; otherwise all four rural
    // lists stay empty.
    if (reg9.text(r9, "TEMRURAL") == "S") {
        reg.put("TEMRURAL", Value("S"), faults, 0);
        reg.put("ATV_BRASIL", Value("S"), faults, 0);
        const PriorTable& t16 = prior.table(16);
        for (std::size_t i : t16.of(cpf)) {
            Row r(16);
            r.put("CPF", Value(cpf), faults, 0);
            for (const char* f : {"I2R_01", "I2R_02", "I2R_03", "I2R_04", "I2R_05", "I2R_06", "I2R_07", "ATV_BRASIL", "CAEPF",
                                  "INSCR_ES", "NUM_IMR", "COMP_IMR", "DISTR_IMR", "UF_IMR", "CODM_IMR", "CEP_IMR", "TIPO_CONTR",
                                  "CPF_CONTR", "NOME_CONTR", "PERC_CONTR"})
                copy(r, t16, i, f, faults);
            properties.push_back(std::move(r));
        }
        const PriorTable& t15 = prior.table(15);
        for (std::size_t i : t15.of(cpf)) {
            Row r(15);
            r.put("CPF", Value(cpf), faults, 0);
            r.put("I4R_04", Value(t15.num(i, "I5_08")), faults, 0);
            r.put("I5_10", Value(t15.num(i, "I5_09")), faults, 0);
            const bool other = !t15.text(i, "I7_V1").empty();
            for (const char* kind : {"B", "S", "C", "A", "V1"}) {
                const std::string k = kind;
                // Each kind's opening value is I7_1 + I7_2 + I7_3 − (I7_4 + I7_5) of that suffix:
                // 10 + 5 + 2 − (3 + 4) = 10. V1 is 0 when I7_V1 is empty.
                const double opening = k == "V1" && !other ? 0.0
                                                          : t15.num(i, "I7_1" + k) + t15.num(i, "I7_2" + k) + t15.num(i, "I7_3" + k) -
                                                                (t15.num(i, "I7_4" + k) + t15.num(i, "I7_5" + k));
                r.put("I7_1" + k, Value(opening), faults, 0);
            }
            for (const char* f : {"I7_V1", "TIPO_LANCA", "NOME_CONT", "CPFCNPJ_CO", "CRC_CONT", "EMAIL_CONT", "FONE_CONT", "ATV_BRASIL"})
                copy(r, t15, i, f, faults);
            results.push_back(std::move(r));
        }
        const PriorTable& t17 = prior.table(17);
        for (std::size_t i : t17.of(cpf)) {
            // Rows with I8R_4 equal to 1 are left out. The rest are renumbered 10, 20, … in I8R_0
            // and 1, 2, … in ITEM.
            if (std::lround(t17.num(i, "I8R_4")) == 1) continue;
            const int n = int(rural_assets.size()) + 1;
            Row r(17);
            r.put("CPF", Value(cpf), faults, 0);
            r.put("I8R_0", Value(10 * n), faults, 0);
            r.put("ITEM", Value(n), faults, 0);
            for (const char* f : {"I8R_1", "I8R_4", "CODIGO", "ATV_BRASIL"}) copy(r, t17, i, f, faults);
            rural_assets.push_back(std::move(r));
        }
        const PriorTable& t18 = prior.table(18);
        for (std::size_t i : t18.of(cpf)) {
            // Only debts with a positive I9R_3 are carried, and that amount becomes this year's
            // I9R_2.
            if (t18.num(i, "I9R_3") <= 0) continue;
            const int n = int(rural_debts.size()) + 1;
            Row r(18);
            r.put("CPF", Value(cpf), faults, 0);
            r.put("I9R_0", Value(10 * n), faults, 0);
            r.put("ITEM", Value(n), faults, 0);
            copy(r, t18, i, "I9R_1", faults);
            copy(r, t18, i, "ATV_BRASIL", faults);
            r.put("I9R_2", Value(t18.num(i, "I9R_3")), faults, 0);
            rural_debts.push_back(std::move(r));
        }
    }
    std::vector<Row> shares;
    const PriorTable& t20 = prior.table(20);
    for (std::size_t i : t20.of(cpf)) {
        Row r(20);
        // Every field of this year's layout is copied, CPF included, so no CPF is put separately.
        for (const store::FieldDef& f : r.layout().fields()) copy(r, t20, i, f.name, faults);
        shares.push_back(std::move(r));
    }
    // Pairs each table number with its rows. The register is written apart, through
    // write_register.
    const std::pair<int, std::vector<Row>*> all[] = {{1, &summary}, {2, &items},   {3, &dependants}, {4, &assets},
                                                      {5, &debts},   {6, &payments}, {7, &gains},     {8, &lots},
                                                      {10, &expenses}, {11, &notes}, {15, &results}, {16, &properties},
                                                      {17, &rural_assets}, {18, &rural_debts}, {20, &shares}};
    // Faults from copy and put collected above also count here. Any fault fails the client before
    // replace is called, and `why` shows the first one.
    for (const auto& [n, rows] : all)
        for (const Row& r : *rows) r.judge(faults, 0);
    if (!faults.empty()) {
        why = (faults.front().field.empty() ? "" : faults.front().field + ": ") + faults.front().why;
        op.error("CPF " + cpf + cp(": não convertido: ") + why);
        return Converted::Failed;
    }
    // Every listed table is replaced, even with an empty list, then the register is written. Only
    // a successful commit gives Done.
    for (const auto& [n, rows] : all) change.replace(n, *rows);
    change.write_register(reg);
    if (!change.commit()) {
        why = cp("a gravação não foi concluída");
        return Converted::Failed;
    }
    return Converted::Done;
}

}  // namespace tarvo::import
