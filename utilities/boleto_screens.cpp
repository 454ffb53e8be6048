#include "utilities/boleto_screens.h"

#include "core/clock.h"
#include "core/cp850.h"
#include "core/ids.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "entry/browse.h"
#include "entry/pick_list.h"
#include "store/open_table.h"
#include "store/table.h"
#include "ui/keys.h"
#include "ui/prompts.h"
#include "ui/ui.h"

namespace tarvo::utilities {

namespace {

// The settings form until it is confirmed; false on Esc.
bool settings_form(Ui& ui, Operator& op, BankSettings& s) {
    for (;;) {
        Value bank(s.BOL_BANCO), branch(pad_right(s.BOL_AGENCI, 4)), account(pad_right(s.BOL_CONTA, 6)),
            name(pad_right(s.BOL_NOME, 30)), cnpj(pad_right(s.BOL_CNPJ, 14)), cpf(pad_right(s.BOL_CPF, 11)),
            portfolio(pad_right(s.BOL_CARTEI, 3));
        std::vector<EntryField> fields = {{cp("Banco   (Itaú)  "), &bank, "@!", ""},
                                          {cp("Agência         "), &branch, "@ 9999", ""},
                                          {"Conta           ", &account, "@R 99999-9", ""},
                                          {"Nome            ", &name, "@!", ""},
                                          {"CNPJ            ", &cnpj, "@R 99.999.999/9999-99", ""},
                                          {"CPF (sem CNPJ)  ", &cpf, "@R 999.999.999-99", ""},
                                          {"Carteira        ", &portfolio, "@R 999", ""}};
        if (!entry_dialog(ui, cp("Configura o Boleto para o Itaú"), fields)) return false;
        s.BOL_BANCO = trim(bank.text()).empty() ? std::string("341") : trim(bank.text());
        s.BOL_AGENCI = only_digits(branch.text());
        s.BOL_CONTA = only_digits(account.text());
        s.BOL_NOME = trim(name.text());
        s.BOL_CNPJ = only_digits(cnpj.text());
        s.BOL_CPF = s.BOL_CNPJ.empty() ? only_digits(cpf.text()) : std::string();
        s.BOL_CARTEI = only_digits(portfolio.text());
        if (!s.BOL_CNPJ.empty() && !VAL_CGC(op, s.BOL_CNPJ, true)) continue;
        if (s.BOL_CNPJ.empty() && !VAL_CPF(op, s.BOL_CPF, true)) continue;
        if (op.ask_yes_no("Confirma os dados ?", 'N') == 'S') return true;
    }
}

}  // namespace

Payer LOCALI_CPF(store::Access& access, Operator& op, const std::string& cpf, const std::vector<std::string>& other_folders) {
    if (!VAL_CPF(op, cpf, true)) return Payer{};
    Payer p = find_payer(access, op, cpf, other_folders);
    if (!p.found)
        op.error(cp("O contribuinte não foi localizado em nenhum das pastas \nregistradas. Confira o CPF ou as pastas digitadas.   "));
    return p;
}

void CONF_BOLETO(Ui& ui, Operator& op, store::Access& access) {
    BankSettings s = read_bank_settings(access);
    if (!settings_form(ui, op, s)) return;
    // The reference number is the table's own (boletos recorded meanwhile move it on).
    s.BOL_NOSNRO = read_bank_settings(access).BOL_NOSNRO;
    if (write_bank_settings(access, op, s)) op.message(cp("Configuração gravada."));
}

void FAZ_BOLETO(Ui& ui, Operator& op, store::Access& access, int option, const std::vector<std::string>& other_folders) {
    const Date today = tarvo::today();
    Boleto b;
    b.NRODOCUM = 0;
    b.NOSSONRO = std::max(1L, read_bank_settings(access).BOL_NOSNRO);
    b.DATADOC = today;
    if (option == 3) {
        for (;;) {
            Value doc(double(b.NRODOCUM)), ref(double(b.NOSSONRO));
            if (!entry_dialog(ui, "Prepara Boletos", {{"Nro do documento      ", &doc, "@ 99999", ""},
                                                      {cp("Nro referência (Banco)"), &ref, "@ 99999999", ""}}))
                return;
            b.NRODOCUM = long(doc.number());
            b.NOSSONRO = long(ref.number());
            const char answer = op.ask_yes_no_cancel("Confirma os dados ?", 'I');
            if (answer == 'I') return;
            if (answer == 'N') continue;
            if (b.NRODOCUM <= 0) op.error("Preencha o nro interno do documento");
            else if (b.NOSSONRO <= 0) op.error(cp("Preencha o nro de referência do Banco"));
            else break;
        }
        store::OpenTable reg(access, 9);
        if (!reg) return;
        store::Table& t = *reg.get();
        PickList list;
        list.title = cp("Marque os clientes a cobrar");
        list.columns = {browse_column("Nome do Contribuinte", "NOMECONTR", "@S40", 40),
                        browse_column("CPF", "CPF", "@R 999.999.999-99", 14),
                        browse_column("Valor a cobrar", "VALOREC", "@E 999,999.99", 12), browse_column("Marca", "IMPRE", "", 5)};
        list.start_at_top = true;
        list.hooks[keys::kSpace] = [&](Browse&) {
            if (access.REC_LOCK(t, 5)) {
                t.put("IMPRE", Value(std::string(trim(t.get("IMPRE").text()) == "S" ? "N" : "S")));
                t.unlock();
            }
            return BrowseAction::Continue;
        };
        // Enter changes the client's fee.
        list.hooks[keys::kEnter] = [&](Browse&) {
            Value fee(t.get("VALOREC").number());
            if (entry_dialog(ui, "Valor a cobrar", {{"Valor a cobrar ", &fee, "@EZ 999,999,999.99", ""}}) &&
                fee.number() >= 0 && access.REC_LOCK(t, 5)) {
                t.put("VALOREC", fee);
                t.unlock();
            }
            return BrowseAction::Continue;
        };
        list.hint = cp("Espaço marca/desmarca  Enter altera o valor  Esc termina");
        t.set_order(2);
        (void)HBROWSE(ui, access, t, list);
        t.set_order(1);
        (void)boletos_for_marked(access, op, b.NRODOCUM, b.NOSSONRO, today);
        return;
    }
    for (;;) {
        Value cpf(pad_right(b.CPFSAC, 11)), due(b.DATADOC), amount(b.VALORDOC), doc(double(b.NRODOCUM)),
            ref(double(b.NOSSONRO));
        if (!entry_dialog(ui, "Prepara Boleto", {{"CPF do Sacado         ", &cpf, "@R 999.999.999-99", ""},
                                                 {"Vencimento            ", &due, "@D", ""},
                                                 {"Valor                 ", &amount, "@EZ 999,999.99", ""},
                                                 {"Nro do documento      ", &doc, "@ 99999", ""},
                                                 {cp("Nro referência (Banco)"), &ref, "@ 99999999", ""}}))
            return;
        b.CPFSAC = only_digits(cpf.text());
        b.DATADOC = due.date();
        b.VALORDOC = amount.number();
        b.NRODOCUM = long(doc.number());
        b.NOSSONRO = long(ref.number());
        if (!b.CPFSAC.empty()) {
            const Payer p = LOCALI_CPF(access, op, b.CPFSAC, other_folders);
            if (!p.found) continue;
            b.NOMESAC = substr(p.NOMECONTR, 0, 30);
            if (b.VALORDOC == 0) b.VALORDOC = p.VALOREC;
            op.status(b.NOMESAC + "  " + trim(transform(Value(b.VALORDOC), "@E 999,999.99")));
        }
        const char answer = op.ask_yes_no_cancel(cp("Confirma os dados ?\n") + b.NOMESAC + "  R$ " +
                                                      trim(transform(Value(b.VALORDOC), "@E 999,999.99")),
                                                  'I');
        if (answer == 'I') return;
        if (answer == 'N') continue;
        const std::string fault = boleto_fault(b, today);
        if (!fault.empty()) {
            op.error(fault);
            continue;
        }
        const long used = UNICO_BOL(access, op, b);
        if (used == 0) continue;
        if (op.ask_yes_no("Outro boleto ? ", 'N') != 'S') return;
        ++b.NRODOCUM;
        b.NOSSONRO = used + 1;
        b.VALORDOC = 0;
        b.NOMESAC.clear();
        b.CPFSAC.clear();
    }
}

void edit_boletos(Ui& ui, Operator& op, store::Access& access) {
    if (!any_boleto_to_edit(access, op)) return;
    store::OpenTable boletos(access, kBoletoTable);
    if (!boletos) return;
    store::Table& t = *boletos.get();
    t.set_order(0);
    t.go_top();
    PickList list;
    list.title = cp("Boletos a enviar (Enter altera o valor, Esc termina)");
    list.columns = {browse_column("Doc.", "NRODOCUM", "99999", 5), browse_column("Nosso nro", "NOSSONRO", "99999999", 9),
                    browse_column("Vencimento", "DATADOC", "@D", 10), browse_column("Valor", "VALORDOC", "@E 999,999.99", 12),
                    browse_column("Sacado", "NOMESAC", "@S30", 30)};
    list.start_at_top = true;
    while (HBROWSE(ui, access, t, list)) {
        Value amount(t.get("VALORDOC").number());
        if (!entry_dialog(ui, "Boleto", {{"Valor do boleto ", &amount, "@EZ 999,999.99", ""}})) continue;
        if (amount.number() <= 0) {
            op.error("Preencha o Valor do boleto");
            continue;
        }
        if (!access.REC_LOCK(t, 5)) continue;
        t.put("VALORDOC", amount);
        t.unlock();
    }
}

void BOLETO(Ui& ui, Operator& op, store::Access& access, int option, const std::vector<std::string>& other_folders) {
    switch (option) {
        case 1: CONF_BOLETO(ui, op, access); break;
        case 2: case 3: FAZ_BOLETO(ui, op, access, option, other_folders); break;
        case 4: edit_boletos(ui, op, access); break;
        case 5: (void)GERA_BOLETO(access, op, tarvo::today(), other_folders); break;
        default: break;
    }
}

}  // namespace tarvo::utilities
