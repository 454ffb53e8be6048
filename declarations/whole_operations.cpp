#include "declarations/whole_operations.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/cp850.h"
#include "declarations/record_image.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "declarations/clients_change.h"
#include "declarations/data_tables.h"
#include "declarations/journal.h"
#include "core/ids.h"
#include "store/durable.h"
#include "store/file.h"
#include "store/table.h"

namespace tarvo::declarations {
namespace {

// A kept record image in the catalogue's layout (as it is when the layouts agree).
std::string in_catalogue(const JournalTable& t, const std::string& image) {
    const store::DbfLayout& to = catalogue_layout(t.number);
    if (same_layout(t.fields, to.fields())) return image;
    return convert_image(store::DbfLayout(t.fields, false), image, to);
}

std::string punctuated_cpf(const std::string& cpf) { return transform(Value(stored_cpf(cpf)), "@R 999.999.999-99"); }

std::string first20(const std::string& name) { return trim(name).substr(0, std::min<std::size_t>(20, trim(name).size())); }

std::vector<int> range(int from, int to, int except = 0) {
    std::vector<int> out;
    for (int n = from; n <= to; ++n)
        if (n != except) out.push_back(n);
    return out;
}

// Begins the change of the clients and reads their tables; the reason told when it fails.
bool begin_and_read(ClientsChange& change, Operator& op, const std::vector<std::string>& cpfs,
                    const std::vector<int>& tables, const std::string& failure) {
    std::string why;
    bool ok = change.begin(cpfs, why);
    for (std::size_t i = 0; ok && i < cpfs.size(); ++i) ok = change.read(cpfs[i], tables, why);
    if (!ok) op.error(cp(failure) + "\n" + why);
    return ok;
}

// A client open on a terminal: told, true.
bool open_elsewhere(const ClientsChange& change, Operator& op, const std::string& cpf) {
    const std::string terminal = change.open_on(cpf);
    if (terminal.empty()) return false;
    op.error("CPF " + punctuated_cpf(cpf) + cp(": declaração aberta no terminal ") + terminal +
             cp(". Feche-a antes desta operação."));
    return true;
}

std::string read_file(const std::string& path) {
    store::File f = store::File::open(path, false);
    std::string bytes(std::size_t(f.size()), '\0');
    f.read_exact(0, bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

std::optional<std::string> registered_name(store::Access& access, const std::string& cpf) {
    ClientsChange look(access);
    std::string why;
    if (!look.read(cpf, {9}, why) || !look.registered(cpf)) return std::nullopt;
    return look.rows(cpf, 9).front().text("NOMECONTR");
}

bool has_rural_activity(store::Access& access, const std::string& cpf) {
    ClientsChange look(access);
    std::string why;
    return look.read(cpf, {9}, why) && look.registered(cpf) && look.rows(cpf, 9).front().text("TEMRURAL") == "S";
}

std::vector<std::string> estate_heirs(store::Access& access, const std::string& estate) {
    std::vector<std::string> out;
    ClientsChange look(access);
    std::string why;
    if (!look.read(estate, {3}, why)) return out;
    for (const TableRow& r : look.rows(estate, 3))
        if (r.number("CODIDEPEN") == 100) out.push_back(r.text("NOMEDEPEN"));
    return out;
}

// ---------------------------------------------------------------- deleting

bool delete_declarations(store::Access& access, const std::vector<std::string>& cpfs, DeleteKind kind) {
    Operator& op = access.op();
    if (cpfs.empty()) return false;
    const std::vector<int> tables = kind == DeleteKind::Whole ? all_declaration_tables() : std::vector<int>{9, 15, 16, 17, 18, 19};
    ClientsChange change(access);
    if (!begin_and_read(change, op, cpfs, tables, "Arquivos para exclusão em uso no Momento")) return false;
    for (const std::string& cpf : cpfs)
        if (open_elsewhere(change, op, cpf)) return false;
    std::vector<Journal> kept;
    for (const std::string& cpf : cpfs) {
        if (kind == DeleteKind::Whole) {
            for (int n : tables) change.replace(cpf, n, {});
        } else {
            for (int n : range(15, 19)) change.replace(cpf, n, {});
            TableRows reg = change.rows(cpf, 9);
            if (!reg.empty()) {
                reg.erase(reg.begin() + 1, reg.end());
                reg.front().put("TEMRURAL", Value("N"));
                reg.front().put("ATV_BRASIL", Value(" "));
                change.replace(cpf, 9, reg);
            }
        }
    }
    return change.commit(kind == DeleteKind::Whole ? cpfs : std::vector<std::string>{});
}

bool EXCLUI_UM(store::Access& access, const std::string& cpf) {
    Operator& op = access.op();
    std::string name;
    {
        ClientsChange look(access);
        std::string why;
        if (!look.read(cpf, {9}, why)) {
            op.error(why);
            return false;
        }
        if (!look.registered(cpf)) {
            op.error(cp("CPF não cadastrado nessa pasta: ") + punctuated_cpf(cpf));
            return false;
        }
        name = look.rows(cpf, 9).front().text("NOMECONTR");
    }
    if (op.ask_yes_no("Confirma exclusao do CPF " + punctuated_cpf(cpf) + "\nNome:" + first20(name) + "\nNa pasta " +
                      access.settings.data_folder) != 'S')
        return false;
    if (!delete_declarations(access, {cpf}, DeleteKind::Whole)) return false;
    op.message(cp("Excluida a declaração de ") + first20(name));
    return true;
}

namespace {

// The register's clients marked with IMPRE "S", in CPF order.
std::vector<std::string> marked_clients(store::Access& access) {
    std::vector<std::string> out;
    const bool was_open = access.is_open(store::WorkArea{9, store::Role::Table});
    if (open_data_table(access, 9, false, [] { return false; }) != OpenResult::Opened) return out;
    store::Table& t = access.area(9);
    t.set_order(1);
    for (t.go_top(); !t.eof(); t.skip())
        if (!t.deleted() && trim(t.get("IMPRE").text()) == "S") out.push_back(t.get("CPF").text());
    if (!was_open) access.release(9);
    return out;
}

// Clears every mark of the register (under the table's lock).
void clear_marks(store::Access& access) {
    const bool was_open = access.is_open(store::WorkArea{9, store::Role::Table});
    if (open_data_table(access, 9, false, [] { return false; }) != OpenResult::Opened) return;
    store::Table& t = access.area(9);
    if (t.lock_file()) {
        for (t.go_top(); !t.eof(); t.skip())
            if (trim(t.get("IMPRE").text()) == "S") t.put("IMPRE", Value("N"));
        t.commit();
        t.unlock();
    }
    if (!was_open) access.release(9);
}

}  // namespace

bool EXCLUI_MARCADOS(store::Access& access, DeleteKind kind) {
    Operator& op = access.op();
    const std::vector<std::string> marked = marked_clients(access);
    if (marked.empty()) return false;
    const std::size_t n = marked.size();
    if (op.ask_yes_no(cp("Confirma a Exclusão de ") + std::to_string(n) + " contribuinte" + (n > 1 ? "s" : "") +
                      "?\nda pasta " + access.settings.data_folder) != 'S')
        return false;
    const bool done = delete_declarations(access, marked, kind);
    if (done && kind == DeleteKind::Rural) clear_marks(access);
    return done;
}

// ---------------------------------------------------------------- recovering

std::vector<DeletedClient> deleted_clients(store::Access& access) {
    std::vector<DeletedClient> out;
    const std::string folder = journal_folder(access.settings.data_folder);
    for (const std::string& path : store::folder_entries(folder, [](const std::string&) { return true; })) {
        const std::string name = UPPER(store::name_of(path));
        if (name.compare(0, 3, "EXC") != 0 || !name.ends_with(".JRN")) continue;
        Journal j;
        if (!decode_journal(read_file(path), j)) continue;
        DeletedClient c{j.cpf, "", store::name_of(path)};
        for (const JournalTable& t : j.tables)
            if (t.number == 9 && !t.records.empty()) c.name = TableRow(9, in_catalogue(t, t.records.front())).text("NOMECONTR");
        out.push_back(std::move(c));
    }
    std::sort(out.begin(), out.end(), [](const DeletedClient& a, const DeletedClient& b) {
        return a.cpf != b.cpf ? a.cpf < b.cpf : a.file < b.file;
    });
    return out;
}

bool DES_DELETA(store::Access& access) {
    Operator& op = access.op();
    std::vector<DeletedClient> deleted = deleted_clients(access);
    if (deleted.empty()) {
        op.error(cp("Não há contribuinte para ser recuperado."));
        return false;
    }
    // One kept declaration a client at a time: the latest when it was deleted more than once.
    std::map<std::string, DeletedClient> latest;
    for (const DeletedClient& c : deleted) latest[c.cpf] = c;
    const std::size_t n = latest.size();
    const std::string s = n > 1 ? "s" : "";
    if (op.ask_yes_no("Confirme! " + std::to_string(n) + " contribuinte" + s + " pode" + (n > 1 ? "m" : "") +
                      " ser recuperado" + s) != 'S')
        return false;

    std::vector<std::string> cpfs;
    for (const auto& [cpf, c] : latest) cpfs.push_back(cpf);

    ClientsChange change(access);
    if (!begin_and_read(change, op, cpfs, all_declaration_tables(), "Arquivos para recuperar em uso no Momento"))
        return false;
    const std::string folder = journal_folder(access.settings.data_folder);
    std::vector<std::string> recovered, refused;
    for (const auto& [cpf, c] : latest) {
        if (open_elsewhere(change, op, cpf)) return false;
        Journal j;
        if (!decode_journal(read_file(store::join_path(folder, c.file)), j)) continue;
        if (change.registered(cpf)) {
            // Registered again since: the two declarations are not merged unless asked.
            if (op.ask_yes_no("O CPF " + punctuated_cpf(cpf) + cp(" foi cadastrado de novo depois de excluído.\n") +
                                  cp("Junta os dados excluídos aos da declaração atual?"),
                              'N') != 'S') {
                refused.push_back(punctuated_cpf(cpf) + " " + c.name);
                continue;
            }
        }
        for (const JournalTable& t : j.tables) {
            TableRows rows = change.rows(cpf, t.number);
            if (t.number == 9) {
                if (!rows.empty()) rows.erase(rows.begin() + 1, rows.end());  // the register record now in use stays the one
                else if (!t.records.empty()) rows.emplace_back(9, in_catalogue(t, t.records.front()));
            } else {
                for (const std::string& image : t.records) rows.emplace_back(t.number, in_catalogue(t, image));
            }
            change.replace(cpf, t.number, std::move(rows));
        }
        recovered.push_back(cpf);
    }
    // The kept declarations used up; an older one of the same CPF (deleted, registered again,
    // deleted again) stays to be offered by the next recovery.
    std::vector<std::string> used;
    for (const std::string& cpf : recovered) used.push_back(latest.at(cpf).file);
    const bool done = recovered.empty() || change.commit({}, used);
    if (!refused.empty()) {
        std::string list;
        for (const std::string& r : refused) list += "\n" + r;
        op.error(cp("Não recuperado") + (refused.size() > 1 ? "s" : "") + cp(" (CPF cadastrado de novo):") + list);
    }
    return done && !recovered.empty();
}

// ---------------------------------------------------------------- changing a CPF

bool change_cpf(store::Access& access, const std::string& old_cpf, const std::string& new_cpf) {
    Operator& op = access.op();
    ClientsChange change(access);
    if (!begin_and_read(change, op, {old_cpf, new_cpf}, all_declaration_tables(), "Arquivos em uso no Momento"))
        return false;
    for (int n : all_declaration_tables())
        if (!change.rows(new_cpf, n).empty()) {
            op.error(cp("CPF novo já\u00A0 existente. Não é possível a troca"));
            return false;
        }
    if (!change.registered(old_cpf)) {
        op.error(cp("CPF original não encontrado. Confira o número digitado"));
        return false;
    }
    if (open_elsewhere(change, op, old_cpf)) return false;
    for (int n : all_declaration_tables()) {
        change.replace(new_cpf, n, change.rows(old_cpf, n));
        change.replace(old_cpf, n, {});
    }
    return change.commit();
}

// ---------------------------------------------------------------- copying a part

namespace {

const PartInfo kParts[] = {
    {"", ""},
    {" Toda a Declaração", "Copia completa da declaração"},
    {" Declaração de Bens ", "Cópia da declaração de bens "},
    {"Declaração das Dívidas", "Cópia da declaração das dívidas"},
    {" Livro Caixa da PF", "Cópia do Livro caixa ou dos Rendimentos recebido de P. Física"},
    {" Rendime. P.Jurídica", "Cópia dos rendimentos Recebido de P. Jurídica"},
    {" Pagamentos e doações ", "Cópia dos pagamentos e doações efetuados"},
    {" Ganho de capital", "Cópia dos ganho de capital"},
    {" Renda Variável", "Cópia da Renda Variavel"},
    {" Bens do Espólio", "Cópia dos bens do espólio com seus percentuais de herança"},
    {" Toda Atividade Rural", "Cópia completa da Atividade Rural"},
    {" Bens da Atividade Rural", "Cópia da declaração de Bens da atividade Rural"},
    {"Dívidas da Atividade Rural", "Cópia das dívidas da Atividade Rural"},
    {" Livro Caixa Rural", "Cópia do Livro Caixa da atividade Rural"},
    {" Imóveis Rurais", "Cópia dos imóveis rurais"},
};

using Scope = bool (*)(const TableRow&);
bool everything(const TableRow&) { return true; }

struct Renumber {
    const char* line = nullptr;  // the line key (10, 20, ...)
    const char* item = nullptr;  // the item number (key / 10)
};

// The destination's rows of table n as the change leaves them so far.
TableRows current(const std::map<int, TableRows>& written, const ClientsChange& c, const std::string& cpf, int n) {
    const auto w = written.find(n);
    return w != written.end() ? w->second : c.rows(cpf, n);
}

struct PartCopy {
    ClientsChange& change;
    std::string origin, destination;
    bool adding;
    std::map<int, TableRows> written;  // the destination's tables replaced

    // The origin's rows of table n in scope, copied after the destination's (adding) or in
    // place of its rows in scope. Answers how many were copied.
    std::size_t table(int n, Scope scope = everything, void (*edit)(TableRow&, const std::string&) = nullptr,
                      Renumber renumber = {}, Scope removed = nullptr) {
        TableRows from;
        for (const TableRow& r : change.rows(origin, n))
            if (scope(r)) from.push_back(r);
        const TableRows before = current(written, change, destination, n);
        TableRows out;
        const Scope gone = removed ? removed : scope;
        for (const TableRow& r : before)
            if (adding || !gone(r)) out.push_back(r);
        const int k = int(before.size());
        int i = 0;
        for (TableRow r : from) {
            if (edit) edit(r, stored_cpf(destination));
            if (adding && renumber.line) {
                ++i;
                r.put(renumber.line, Value(10 * (k + i)));
                r.put(renumber.item, Value(k + i));
            }
            out.push_back(std::move(r));
        }
        written[n] = std::move(out);
        return from.size();
    }

    // A table of one record per client (the summary), or per activity (the rural result):
    // the origin's record takes the destination's place in either mode.
    void single(int n) {
        TableRows out;
        const TableRows& from = change.rows(origin, n);
        for (const TableRow& r : current(written, change, destination, n)) {
            bool replaced = false;
            for (const TableRow& o : from)
                if (n != 15 || o.text("ATV_BRASIL") == r.text("ATV_BRASIL")) replaced = true;
            if (!replaced) out.push_back(r);
        }
        for (const TableRow& o : from) out.push_back(o);
        written[n] = std::move(out);
    }
};

void brazil(TableRow& r, const std::string&) { r.put("ATV_BRASIL", Value("S")); }
void alien(TableRow& r, const std::string& cpf) { r.put("CPFALIEN", Value(cpf)); }
bool cash_book(const TableRow& r) { return r.text("I1_1") == "L" || r.text("I1_1") == "F"; }
bool legal_entity(const TableRow& r) { return r.text("I1_1") == "J"; }
bool gain(const TableRow& r) { return r.number("TIPO_BEM") < 4; }
bool variable(const TableRow& r) { return r.number("TIPO_BEM") == 4; }

std::vector<int> part_tables(int part) {
    switch (part) {
    case 1: return {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 9};
    case 2: return {4, 9};
    case 3: return {5, 9};
    case 4:
    case 5: return {2, 9};
    case 6: return {6, 9};
    case 7:
    case 8: return {7, 8, 9};
    case 10: return {15, 16, 17, 18, 19, 9};
    case 11: return {17, 9};
    case 12: return {18, 9};
    case 13: return {15, 19, 9};
    case 14: return {16, 9};
    default: return {9};
    }
}

// The first rural-result record of the destination (appended with its CPF when missing).
TableRow& first_rural(PartCopy& pc) {
    TableRows& rows = pc.written[15] = current(pc.written, pc.change, pc.destination, 15);
    if (rows.empty()) rows.emplace_back(15);
    return rows.front();
}

}  // namespace

const PartInfo& part_info(int part) { return kParts[part >= 1 && part <= 14 ? part : 0]; }

bool copy_part(store::Access& access, int part, const std::string& origin, const std::string& destination,
               bool adding) {
    Operator& op = access.op();
    if (part == 9) return distribute_estate(access, origin, adding);
    if (part < 1 || part > 14) return false;
    ClientsChange change(access);
    std::vector<std::string> cpfs{origin};
    if (stored_cpf(destination) != stored_cpf(origin)) cpfs.push_back(destination);
    if (!begin_and_read(change, op, cpfs, part_tables(part), "Arquivos em uso no Momento")) return false;
    if (!change.registered(origin)) {
        op.error(cp("CPF original não encontrado.\nConfira o número digitado"));
        return false;
    }
    if (!change.registered(destination)) {
        op.message("CPF Destino " + punctuated_cpf(destination) + cp(" não foi encontrado nessa pasta.\n") +
                   "Cadastre-o ou se ele existe em outra pasta transfira-o para:\n" + access.settings.data_folder +
                   cp(" para fazer essa cópia."));
        return false;
    }
    const TableRow origin_reg = change.rows(origin, 9).front();
    if (part >= 10 && origin_reg.text("TEMRURAL") != "S") {
        op.error(cp("O CPF original não tem Atividade Rural para ser copiado"));
        return false;
    }
    if (open_elsewhere(change, op, destination)) return false;

    PartCopy pc{change, origin, destination, adding, {}};
    auto nothing = [&](const std::string& text) {
        op.error(cp(text));
        return false;
    };
    auto failed = [&] {
        op.error(cp("Dados não transferidos"));
        return false;
    };
    bool register_rural = part >= 10;
    switch (part) {
    case 1:
        for (int n : part_tables(1)) {
            if (n == 9) continue;
            if (n == 1 || n == 15) pc.single(n);
            else pc.table(n);
        }
        break;
    case 2:
        if (change.rows(origin, 4).empty()) return nothing("Sem Bens para copiar!") || failed();
        pc.table(4, everything, nullptr, {"I7_0", "I7_1"});
        break;
    case 3:
        if (change.rows(origin, 5).empty()) return nothing("Sem Dívidas para copiar!") || failed();
        pc.table(5, everything, nullptr, {"I8_0", "I8_1"});
        break;
    case 4:
        if (change.rows(origin, 2).empty()) return nothing("Sem Livro caixa para copiar!") || failed();
        pc.table(2, cash_book);
        break;
    case 5:
        if (change.rows(origin, 2).empty()) return nothing("Sem rendimentos para copiar!") || failed();
        pc.table(2, legal_entity);
        break;
    case 6:
        if (change.rows(origin, 6).empty()) return nothing("Sem pagamentos para copiar!") || failed();
        pc.table(6);
        break;
    case 7:
    case 8:
        if (change.rows(origin, 7).empty())
            return nothing(part == 7 ? "Sem ganho de capital para copiar!" : "Sem renda variável para copiar!") ||
                   failed();
        // The mode No removes every record of table 7 of the destination and all its lots.
        pc.table(7, part == 7 ? gain : variable, alien, {}, everything);
        pc.table(8);
        break;
    case 10:
        for (int n = 15; n <= 19; ++n) {
            if (change.rows(origin, n).empty()) continue;
            if (n == 15) pc.single(15);
            else pc.table(n);
        }
        break;
    case 11:
        if (change.rows(origin, 17).empty()) return nothing("Sem Bens da Atividade Rural para copiar!");
        pc.table(17, everything, brazil, {"I8R_0", "ITEM"});
        break;
    case 12:
        if (change.rows(origin, 18).empty()) return nothing("Sem Dívidas da Atividade Rural para copiar!");
        pc.table(18, everything, brazil, {"I9R_0", "ITEM"});
        break;
    case 13: {
        const TableRows& results = change.rows(origin, 15);
        if (!change.rows(origin, 19).empty()) {
            pc.table(19, everything, brazil);
            if (!results.empty()) first_rural(pc).put("TIPO_LANCA", results.front().get("TIPO_LANCA"));
            else first_rural(pc);
        } else {
            if (results.empty() || results.front().text("ATV_BRASIL") != "S" || results.front().number("TIPO_LANCA") != 1)
                return failed();
            if (op.ask_yes_no(cp("Esse contribuinte não tem o Livro Caixa Rural!\nFaz a cópia das receitas e as despesas mensais?")) != 'S')
                return failed();
            TableRow& to = first_rural(pc);
            for (int m = 1; m <= 12; ++m)
                for (const char* kind : {"OR", "OD"}) {
                    const std::string f = "I3_" + STRZERO(m, 2) + kind;
                    to.put(f, results.front().get(f));
                }
            to.put("TIPO_LANCA", Value(1));
            to.put("ATV_BRASIL", Value("S"));
            register_rural = false;
        }
        break;
    }
    case 14:
        if (change.rows(origin, 16).empty()) return nothing("Esse contribuinte não tem imóveis rurais!") || failed();
        pc.table(16);
        break;
    default:
        return false;
    }
    for (auto& [n, rows] : pc.written) change.replace(destination, n, rows);
    if (register_rural) {
        TableRows reg = change.rows(destination, 9);
        reg.erase(reg.begin() + 1, reg.end());
        reg.front().put("TEMRURAL", Value("S"));
        reg.front().put("ATV_BRASIL", Value("S"));
        reg.front().put("RUX_EXTER", origin_reg.get("RUX_EXTER"));
        change.replace(destination, 9, reg);
    }
    if (!change.commit()) return failed();
    op.message("Dados  transferidos");
    return true;
}

// ---------------------------------------------------------------- the estate's assets to the heirs

namespace {

const char* const kInheritedFields[] = {"I7_7",    "I7_8",    "ENDEIMO",  "NUMIMO",  "COMPIMO", "BAIRIMO",  "CEPIMO",
                                        "MUNICIMO", "UFIMO",  "CODMIMO",  "MATRICU", "LIVRORG", "CARTORIO", "AREAIMO",
                                        "UNIDADE", "REGISTRO", "RENAVAM", "REG_NIRF", "REG_IPTU", "REG_AVI", "REG_BAR"};

struct Estate {
    std::string cpf;
    std::string name;
    Date acquired;
};

// FAZ_BENS: the heir's inherited assets after its own (its asset lines and its income line
// from the estate replaced first when not adding), and the exempt income of the total.
void FAZ_BENS(ClientsChange& change, const Estate& e, const std::string& heir, const TableRows& lines, bool adding,
              TableRows assets, TableRows income) {
    const std::string estate_number = punctuated_cpf(e.cpf);
    if (!adding) assets.clear();
    int line = 0, item = 0;
    for (const TableRow& a : assets) {
        line = std::max(line, int(a.number("I7_0")));
        item = std::max(item, int(a.number("I7_1")));
    }
    double total = 0;
    for (const TableRow& p : lines) {
        const double percent = p.number("PERCENT");
        const double share = ROUND(p.number("VALORBEM") * percent / 100.0, 2);
        total += share;
        if (share <= 0) continue;
        TableRow a(4);
        line += 10;
        item += 1;
        a.put("I7_0", Value(line));
        a.put("I7_1", Value(item));
        a.put("I7_2", Value((percent == 100 ? std::string() : STR(percent, 6, 2) + "% ") + p.text("DESCRBEM") +
                            ". Havido em " + DTOC(e.acquired) + " de heranca de " + e.name + " " + estate_number));
        a.put("I7_4", Value(share));
        a.put("I7_5", p.get("CODIGBEM"));
        a.put("DATA_IMO", Value(e.acquired));
        for (const char* f : kInheritedFields) a.put(f, p.get(f));
        assets.push_back(std::move(a));
    }
    if (!adding)
        income.erase(std::remove_if(income.begin(), income.end(),
                                    [&](const TableRow& r) { return r.text("I1_3") == estate_number; }),
                     income.end());
    TableRow i(2);
    i.put("I1_1", Value("J"));
    i.put("I1_2", Value(e.name));
    i.put("I1_3", Value(estate_number));
    i.put("I1_23", Value(total));
    income.push_back(std::move(i));
    change.replace(heir, 4, std::move(assets));
    change.replace(heir, 2, std::move(income));
}

// One heir's inheritance in another folder: a change of its own there.
bool inherit_elsewhere(store::Access& access, const std::string& folder, const Estate& e, const std::string& heir,
                       const TableRows& lines, bool adding) {
    store::Access other(access.op());
    other.settings = access.settings;
    other.settings.data_folder = folder;
    ClientsChange change(other);
    if (!begin_and_read(change, other.op(), {heir}, {9, 2, 4}, "Arquivos em uso no Momento")) return false;
    if (open_elsewhere(change, other.op(), heir)) return false;
    FAZ_BENS(change, e, heir, lines, adding, change.rows(heir, 4), change.rows(heir, 2));
    const bool done = change.commit();
    other.close_all();
    return done;
}

}  // namespace

bool distribute_estate(store::Access& access, const std::string& estate_cpf, bool adding,
                       const FolderSearch& find_elsewhere) {
    Operator& op = access.op();
    Estate e{stored_cpf(estate_cpf), "", Date()};
    // The estate's tables first, to know its heirs.
    std::map<std::string, TableRows> heirs;  // heir CPF -> its partition lines
    std::map<std::string, std::string> heir_names;
    std::vector<std::string> order;
    {
        ClientsChange look(access);
        std::string why;
        if (!look.read(e.cpf, {9, 1, 20}, why)) {
            op.error(why);
            return false;
        }
        if (!look.registered(e.cpf)) {
            op.error(cp("CPF original não encontrado.\nConfira o número digitado"));
            return false;
        }
        const TableRows& summary = look.rows(e.cpf, 1);
        if (summary.empty() || summary.front().text("DECFINAL") != "S") {
            op.error(cp("CPF Origem não e uma declaração final de espólio."));
            return false;
        }
        e.name = look.rows(e.cpf, 9).front().text("NOMECONTR");
        e.acquired = summary.front().text("DECJUDI") == "S" ? summary.front().get("DATAPARTI").date()
                                                            : summary.front().get("DATALAVRA").date();
        TableRows lines = look.rows(e.cpf, 20);
        std::stable_sort(lines.begin(), lines.end(),
                         [](const TableRow& a, const TableRow& b) { return a.text("CPFHERDE") < b.text("CPFHERDE"); });
        for (const TableRow& l : lines) {
            const std::string heir = stored_cpf(TIRA_PONTO(l.text("CPFHERDE")));
            if (trim(heir).empty()) continue;
            if (!heirs.count(heir)) {
                order.push_back(heir);
                heir_names[heir] = l.text("NOMEDEPEN") + " - " + l.text("CPFHERDE");
            }
            heirs[heir].push_back(l);
        }
    }
    if (heirs.empty()) {
        op.error(cp("Não foi encontrada a divisão dos bens! Confira."));
        return false;
    }

    // Heirs of this folder in one change; those of other folders each in its own.
    ClientsChange change(access);
    if (!begin_and_read(change, op, order, {9, 2, 4}, "Arquivos em uso no Momento")) return false;
    bool all = true;
    for (const std::string& heir : order) {
        if (change.registered(heir)) {
            if (open_elsewhere(change, op, heir)) return false;
            FAZ_BENS(change, e, heir, heirs[heir], adding, change.rows(heir, 4), change.rows(heir, 2));
            continue;
        }
        const std::string folder = find_elsewhere ? find_elsewhere(heir) : std::string();
        if (!folder.empty() && folder != access.settings.data_folder) {
            all = inherit_elsewhere(access, folder, e, heir, heirs[heir], adding) && all;
            continue;
        }
        if (op.ask_yes_no(heir_names[heir] + cp(" não foi localizado !\nCria esse CPF apenas com a Declaração dos bens herdados?")) != 'S')
            continue;  // AVAN_CPF: this heir's lines passed over
        TableRow reg(9);
        reg.put("NOMECONTR", Value(heir_names[heir].substr(0, heir_names[heir].find(" - "))));
        change.replace(heir, 9, {reg});
        FAZ_BENS(change, e, heir, heirs[heir], adding, {}, {});
    }
    if (!change.commit()) return false;
    if (!all) return false;
    op.message("Dados  transferidos");
    return true;
}

}  // namespace tarvo::declarations
