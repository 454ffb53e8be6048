// The main-menu commands on whole stored declarations: deleting and recovering clients
// (16), the status codes and the locking status (27), the CPF change (30), the part copy
// (31) and the account-coded entries (12). The work itself is in declarations/ (all or
// nothing for every client) and tax/ (the posting rules); here are the dialogs.
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "declarations/account_postings.h"
#include "declarations/data_tables.h"
#include "declarations/whole_operations.h"
#include "core/ids.h"
#include "shell/commands.h"
#include "shell/declaration_hooks.h"
#include "shell/dialogs.h"
#include "shell/program.h"
#include "shell/sending.h"
#include "shell/settings_io.h"
#include "store/names.h"
#include "store/table.h"
#include "shell/environment.h"
#include "utilities/status_list.h"

namespace tarvo {
namespace {

using declarations::DeleteKind;

std::string digits(const Value& v) { return trim(TIRA_PONTO(v.text())); }

// Clears every selection mark of the register (under its lock) before a marking list.
void clear_marks(Program& p) {
    if (!p.access.ABERTURA(9)) return;
    store::Table& t = p.access.area(9);
    if (p.access.FIL_LOCK(t, 5)) {
        for (t.go_top(); !t.eof(); t.skip())
            if (trim(t.get("IMPRE").text()) != "N") t.put("IMPRE", Value("N"));
        t.unlock();
    }
    p.access.close(9);
}

// BUSCA_OUTRO for an heir: the first other folder of the folder list whose register has
// the CPF, or empty.
std::string heir_folder(Program& p, const std::string& cpf) {
    const std::string current = strip_trailing_slash(p.access.settings.data_folder);
    for (const std::string& folder : folder_list(p)) {
        if (folder.empty() || strip_trailing_slash(folder) == current) continue;
        if (store::find_file(store::join_path(folder, store::declaration_file(9) + ".DBF")).empty()) continue;
        store::Access there(p.op);
        there.settings = p.access.settings;
        there.settings.data_folder = strip_trailing_slash(folder);
        const bool found = declarations::registered_name(there, cpf).has_value();
        there.close_all();
        if (found) return there.settings.data_folder;
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------- 16

void delete_command(Program& p, int kind, int mode) {
    if (kind == 3) {
        (void)declarations::DES_DELETA(p.access);
        return;
    }
    if (kind == 1 && mode == 2) {
        run_client_selection(p, 16, [&p](const std::string& cpf) { (void)declarations::EXCLUI_UM(p.access, cpf); });
        return;
    }
    // Only the clients with rural activity for its deletion, when there is any.
    bool rural = false;
    if (kind == 2 && p.access.ABERTURA(9)) {
        store::Table& t = p.access.area(9);
        for (t.go_top(); !t.eof() && !rural; t.skip()) rural = trim(t.get("TEMRURAL").text()) == "S";
        p.access.close(9);
    }
    clear_marks(p);
    mark_clients(p, {}, cp("Excluir declaração"), "Elim.", rural);
    (void)declarations::EXCLUI_MARCADOS(p.access, kind == 2 ? DeleteKind::Rural : DeleteKind::Whole);
    clear_marks(p);
}

// ---------------------------------------------------------------- 27

void status_command(Program& p, int choice) {
    if (choice == 3) {
        Value code(p.define.STATRAVA);
        if (!entry_dialog(p, cp("Status para travar alteração"),
                          {{cp("Informe o status onde uma declaração passa ser inalteravel:"), &code, "@z 99", ""}}))
            return;
        p.define.STATRAVA = code.number();
        (void)write_define(p, {"STATRAVA"});
        return;
    }
    // 2: a status code and its text.
    if (choice == 2) {
        Value code(0), text("");
        if (!entry_dialog(p, "Estatus", {{"Cod", &code, "@z 99", ""}, {cp("Descrição"), &text, "@s13", ""}})) return;
        if (!p.access.ABERTURA(66)) return;
        store::Table& t = p.access.area(66);
        if (t.is_open()) {
            const bool found = t.seek(Value(code.number()));
            if (found ? p.access.REC_LOCK(t, 5) : p.access.ADD_REC(t, 5)) {
                t.put("COD", Value(code.number()));
                t.put("DESCRICAO", Value(text.text()));
                t.unlock();
            }
        }
        p.access.close(66);
        return;
    }
    // 1: every client's status, fee, time, receipts and e-CAC codes.
    if (p.ui) (void)utilities::edit_status_list(*p.ui, p.access, [&p](const std::string& cpf) { (void)ecac_command(p, cpf); });
}

// ---------------------------------------------------------------- 30

void cpf_change_command(Program& p) {
    status_note(p, "F1 Contribuintes por Nome F2 Contribuintes por CPF ");
    for (;;) {
        Value from(""), to("");
        if (!entry_dialog(p, "Muda CPF",
                          {{"CPF  Original", &from, "@r 999.999.999-99", ""}, {"  Novo  CPF  ", &to, "@r 999.999.999-99", ""}}))
            break;
        if (!VAL_CPF(p.op, digits(to), true)) continue;
        if (declarations::change_cpf(p.access, digits(from), digits(to))) info_box(p, {"Pronto. CPF Trocado!"});
    }
    status_note(p, "");
}

// ---------------------------------------------------------------- 31

void part_copy_command(Program& p, int part) {
    const declarations::PartInfo& info = declarations::part_info(part);
    status_note(p, "F1 Contribuintes por Nome F2 Contribuintes por CPF ");
    const std::string title = cp("Transfere parte da declaração - ") + cp(info.title);
    for (;;) {
        Value from(""), to("");
        std::vector<EntryField> fields{{part == 9 ? "CPF do Espolio" : "CPF  Original", &from, "@r 999.999.999-99", ""}};
        if (part != 9) fields.push_back({"CPF  Destino ", &to, "@r 999.999.999-99", ""});
        if (!entry_dialog(p, title, fields)) break;
        if (!VAL_CPF(p.op, digits(from), true)) continue;
        if (part != 9 && !VAL_CPF(p.op, digits(to), true)) continue;
        const auto origin = declarations::registered_name(p.access, digits(from));
        if (!origin) {
            error_box(p, {cp("CPF original não encontrado."), cp("Confira o número digitado")});
            continue;
        }
        std::string destination;
        if (part == 9) {
            destination = "os seguintes herdeiros";
            for (const std::string& heir : declarations::estate_heirs(p.access, digits(from))) destination += ",;" + heir;
        } else {
            const auto name = declarations::registered_name(p.access, digits(to));
            destination = name ? *name : std::string();
        }
        std::string description = cp(info.description);
        if (part == 1)
            description = cp(declarations::has_rural_activity(p.access, digits(from)) ? "Copia completa declaração incluindo a Ativ. Rural"
                                                                    : "Copia completa da declaração") +
                          ", exceto o cadastro";
        std::vector<std::string> question{"Confirme..", description, "De   " + *origin};
        // ";" breaks the heirs' names into lines.
        std::string rest = "para " + destination;
        for (std::size_t at; (at = rest.find(';')) != std::string::npos;) {
            question.push_back(rest.substr(0, at));
            rest = rest.substr(at + 1);
        }
        question.push_back(rest);
        if (!ask_yes_no(p, question)) break;
        const bool adding = ask_yes_no(p, {cp(" Encontrando Dados na declaração? "), " Sim - Acrecente os novos dados   ",
                                           cp(" Não - Retire os dados anteriores ")});
        status_note(p, "Copiando !!!");
        if (part == 9) {
            (void)declarations::distribute_estate(p.access, digits(from), adding,
                                                  [&p](const std::string& cpf) { return heir_folder(p, cpf); });
        } else {
            (void)declarations::copy_part(p.access, part, digits(from), digits(to), adding);
        }
        break;
    }
    status_note(p, "");
}

// ---------------------------------------------------------------- 12

namespace {

// FAZLANC: new entries, one after the other, until Esc or Cancel.
void FAZLANC(Program& p, const tax::Chart& chart, std::vector<store::Imp13Record>& entries) {
    std::string last_code;
    std::string stored_code, last_number;  // of the last entry stored
    for (;;) {
        Value code(last_code);
        if (!entry_dialog(p, "Criando Lancamentos", {{"Conta", &code, "@r 9.999", ""}})) return;
        const auto account = tax::VE_CONTA(p.op, chart, trim(code.text()));
        if (!account) continue;
        last_code = trim(code.text());
        const bool cpf = trim(account->TEMCPF) == "S", cnpj = trim(account->TEMCGC) == "S";
        // Texts as wide as their fields (the dialog sizes a field by its value).
        std::string kept_number = stored_code.rfind('2', 0) == 0 ? last_number : std::string();
        kept_number.resize(18, ' ');
        Value name(std::string(60, ' ')), value(0.0), number(kept_number), first(0), last(0), dependant(""),
            description(std::string(50, ' '));
        for (;;) {
            std::vector<EntryField> fields;
            if (trim(account->TEMDESCR) == "S") fields.push_back({"Nome da fonte", &name, "@k", ""});
            fields.push_back({"Valor", &value, "@Ez 99,999,999.99", ""});
            if (cpf || cnpj)
                fields.push_back({"CPF ou CNPJ", &number,
                                  cpf && cnpj ? "@s18" : cnpj ? "@r 99.999.999/9999-99" : "@r 999.999.999.99", ""});
            if (trim(account->LIVROCX) == "S") {
                fields.push_back({cp("Mês inicial"), &first, "@ 99", ""});
                fields.push_back({cp("Mês final"), &last, "@ 99", ""});
            }
            fields.push_back({"CPF do dependente", &dependant, "@R 999.999.999-99", ""});
            if (trim(account->TEMOBSV) == "S") fields.push_back({cp("Descrição"), &description, "@K", ""});
            if (!entry_dialog(p, trim(substr(account->NMDESCRICA, 1, 50)), fields)) break;
            const std::string n = digits(number);
            if ((cpf || cnpj) && !n.empty()) {
                const bool ok = cpf && cnpj ? CPFCGC(p.op, n, false)
                                : cnpj      ? VAL_CGC(p.op, n, false)
                                            : VAL_CPF(p.op, n, false);
                if (!ok) continue;
            }
            if (trim(account->LIVROCX) == "S" && !tax::VEDAT(*account, int(first.number()), int(last.number()))) {
                error_box(p, {cp("Mês inválido")});
                continue;
            }
            if (!digits(dependant).empty() && !VAL_CPF(p.op, digits(dependant), false)) continue;
            const char answer = ask_yes_no_cancel(p, {" Confirma ? "});
            if (answer == 'I') return;
            if (answer != 'S') continue;
            store::Imp13Record e;
            e.CDCONTA = last_code;
            e.DESCONTA = trim(name.text());
            e.VALODESP = value.number();
            e.NROCGCCPF = n;
            e.MESINI = first.number();
            e.MESFIM = last.number();
            e.CPFDEPEN = digits(dependant);
            e.DESCRI = trim(description.text());
            const std::string problem = tax::check_entry(*account, e);
            if (!problem.empty()) {
                error_box(p, {problem});
                continue;
            }
            const int replaced = tax::replaced_entry(chart, entries, e);
            if (replaced >= 0)
                info_box(p, {cp("Mesma conta e fonte do lançamento ") + std::to_string(replaced + 1) + ":",
                             cp("ao transferir, este valor substitui o anterior.")});
            e.NROITEM = double(entries.size() + 1);
            entries.push_back(e);
            last_number = n;
            stored_code = last_code;
            break;
        }
    }
}

std::vector<std::string> entry_lines(const std::vector<store::Imp13Record>& entries) {
    std::vector<std::string> out;
    for (const store::Imp13Record& e : entries)
        out.push_back(transform(Value(e.CDCONTA), "@R 9.999") + " " + substr(e.DESCONTA, 1, 40) + " " +
                      transform(Value(e.VALODESP), "@Ez 99,999,999.99") + " " + STR(e.MESINI, 2) + " " +
                      STR(e.MESFIM, 2) + " " + e.NROCGCCPF + " " + e.CPFDEPEN + " " + (e.LANCADO ? "S" : "N"));
    return out;
}

void LANCAMEN(Program& p, const std::string& cpf) {
    const tax::Chart chart = declarations::load_chart(p.access);
    std::vector<store::Imp13Record> entries;
    if (!declarations::load_entries(p.access, cpf, entries)) return;
    const std::string name = declarations::registered_name(p.access, cpf).value_or(std::string());
    auto save = [&] { return declarations::save_entries(p.access, cpf, entries); };
    for (;;) {
        const int choice =
            pick_list(p, "Lancamentos para " + name, {"Lancar", "Transferir", "Visualizar", "Modificar", "Sair"});
        if (choice == 1) {
            FAZLANC(p, chart, entries);
            (void)save();
        } else if (choice == 2) {
            if (save() && declarations::LANCAVAL(p.access, cpf, chart) >= 0)
                (void)declarations::load_entries(p.access, cpf, entries);
        } else if (choice == 3) {
            // An entry chosen may have its value changed, or go.
            const int k = pick_list(p, cp("Cod.  Descrição / Valor / Mês I / Mês F / CPF ou CNPJ / CPF depend / Lan."),
                                    entry_lines(entries));
            if (k < 1 || std::size_t(k) > entries.size()) continue;
            store::Imp13Record& e = entries[std::size_t(k - 1)];
            const int what = pick_list(p, cp("Lançamento ") + std::to_string(k), {"Alterar o valor", "Excluir"});
            if (what == 1) {
                Value value(e.VALODESP);
                if (!entry_dialog(p, cp("Lançamento ") + std::to_string(k), {{"Valor", &value, "@Ez 99,999,999.99", ""}}))
                    continue;
                e.VALODESP = value.number();
            } else if (what == 2) {
                entries.erase(entries.begin() + (k - 1));
            } else {
                continue;
            }
            (void)save();
        } else if (choice == 4) {
            std::vector<std::string> lines;
            for (const auto& [code, a] : chart)
                lines.push_back(transform(Value(a.CDCONTA), "@R 9.999") + " " + substr(a.NMDESCRICA, 1, 40) + " " +
                                a.CDSTATUS + " " + STR(a.PAGINA, 2) + " " + STR(a.LINHA, 2));
            (void)pick_list(p, cp("Plano de contas"), lines);
        } else {
            break;
        }
    }
}

}  // namespace

void entries_command(Program& p) {
    run_client_selection(p, 12, [&p](const std::string& cpf) { LANCAMEN(p, cpf); });
}

}  // namespace tarvo
