// The import window's entries of the income statements (the file, the list of the table's
// statements, the transfer) and of last year's clients of this system.
#include <filesystem>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "core/ids.h"
#include "entry/list_engine.h"
#include "import/history.h"
#include "import/previous_year.h"
#include "import/statements.h"
#include "import/statements_form.h"
#include "import/window.h"
#include "model/declaration.h"
#include "store/names.h"
#include "store/table.h"
#include "ui/prompts.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo::import {
namespace {

// The number under which statement_list is registered with the list engine; it is also the list's
// OPC.
constexpr int kStatementList = 47;

bool is_folder(const std::string& folder) {
    std::error_code ec;
    // False for an empty folder and for any filesystem error, which the error_code overload
    // reports instead of throwing.
    return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

// IMPORTA: the folder of "FOLHA.TXT" asked for, the file read into the statement table; a
// missing file offers the layout help.
void import_statements_file(ImportHost& host) {
    Operator& op = host.access().op();
    // The dialog starts from the data folder, padded to its 40 columns.
    Value folder(pad_right(host.access().settings.data_folder, 40));
    std::string path;
    // The dialog is asked again until the folder exists, or cancelling it returns.
    for (;;) {
        if (!entry_dialog(host.ui(), cp("Importação do FOLHA.TXT"),
                          {{"Drive e pasta do Arquivo FOLHA.TXT", &folder, "@S40", cp("Informe a pasta do arquivo FOLHA.TXT")}}))
            return;
        const std::string f = folder_path(folder.text());
        if (is_folder(f)) {
            // When find_file gives nothing, the plain joined path is kept, and the check below
            // then reports the file missing.
            path = store::find_file(store::join_path(f, "folha.txt"));
            if (path.empty()) path = store::join_path(f, "folha.txt");
            break;
        }
        op.error("Drive e/ou Pasta " + f + " inexistente !!");
    }
    if (store::find_file(path).empty()) {
        op.error(cp("Arquivo para a importação FOLHA.TXT não localizado!"));
        // The default is 'S': any answer but 'N' shows the layout help, its lines joined by
        // newlines.
        if (op.ask_yes_no(cp("Deseja saber o Leiaute dos campos para gerar o arquivo?\nO formato do Folha.txt deve ser tipo 'delimited'"),
                          'S') != 'N') {
            std::string help;
            for (const std::string& line : statement_layout_help()) help += (help.empty() ? "" : "\n") + line;
            op.message(help);
        }
        return;
    }
    ImportEnv env(host.access());
    (void)IMPORTA(env, path);
    host.access().close_all();
}

// TRANSFERE with its question.
void transfer_statements(ImportHost& host) {
    Operator& op = host.access().op();
    // Choice 0 is cancelling. Choice 1 ("Sim") skips the statements of already registered clients,
    // and 2 ("Não") treats them as new entries. The selection starts on 1.
    const int answer = op.choose(cp(" Encontrando um CPF igual"), {cp(" Sim - Salte o CPF       "), cp(" Não - É novo lançamento ")}, 1);
    if (answer == 0) return;
    ImportEnv env(host.access());
    // The host's other folders let TRANSFERE find clients registered outside this data folder.
    env.other_folders = host.folders();
    TransferAnswers answers;
    answers.skip_registered = answer == 1;
    (void)TRANSFERE(env, answers);
    host.access().close_all();
}

// The statement table in the list engine: every field of a statement a column, the CPF and
// the CNPJ checked with their digits (the CNPJ stored punctuated), amounts never negative.
std::optional<ListDef> statement_list(ListEnv& env, int) {
    store::Access& access = env.d.access;
    // The list exists only with the statement table open. edit_statements opens it before calling
    // EDITA.
    if (!access.is_open(store::WorkArea{kStatementTable, store::Role::Table})) return std::nullopt;
    ListDef def;
    def.OPC = kStatementList;
    def.other = &access.area(kStatementTable);
    def.window = {3, 1, 21, 78, 6, cp("Comprovantes de rendimentos")};
    def.hint = cp("Ins = novo   Del = apaga   Esc = termina");
    std::vector<ColumnSpec> wanted;
    for (const StatementField& f : statement_fields()) {
        const std::string field = f.field;
        // The name and free-text fields show 20 columns; every field not named here is shown as an
        // amount.
        const char* picture = field == "CPF"         ? "@R 999.999.999-99"
                              : field == "QTDMES"    ? "@Z 9999.9"
                              : field == "NOMECONTR" || field == "NOMEFONTE" || field == "COMPLENTA" || field == "OUTROS" ||
                                      field == "OUTROSEXC"
                                  ? "@S20"
                              : field == "CNPJFONTE" ? "@S18"
                                                     : "@Ez 99,999,999.99";
        // The column heading is the field's layout help text.
        wanted.push_back({f.help, f.field, picture});
    }
    def.columns = list_columns(wanted);
    for (ListColumn& c : def.columns) {
        const std::string field = c.field;
        if (field == "CPF")
            c.check = [](ListEditor& ed, Value& v) { return VAL_CPF(ed.op(), trim(v.text()), true); };
        else if (field == "CNPJFONTE")
            c.check = [](ListEditor& ed, Value& v) {
                // CPFCGC1 receives the text by reference, and the text as it leaves the check is
                // what replaces the cell value.
                std::string text = trim(v.text());
                if (!CPFCGC1(ed.op(), text, true)) return false;
                v = Value(text);
                return true;
            };
        else if (field != "NOMECONTR" && field != "NOMEFONTE" && field != "COMPLENTA" && field != "OUTROS" && field != "OUTROSEXC")
            c.check = [](ListEditor& ed, Value& v) {
                // Values that are not numbers pass; only a number below zero is refused.
                if (v.is_number() && v.number() < 0) {
                    ed.op().error(cp("O valor não pode ser negativo."));
                    return false;
                }
                return true;
            };
    }
    return def;
}

void edit_statements(ImportHost& host) {
    store::Access& access = host.access();
    // The list is registered before each EDITA so the engine can build kStatementList from
    // statement_list.
    register_list(kStatementList, statement_list);
    // The table is closed and reopened with the second argument true, as in PEGACOM. A failure is
    // reported as the table being in use elsewhere.
    access.close(kStatementTable);
    if (!access.ABERTURA(kStatementTable, true)) {
        access.op().error(cp("A tabela de comprovantes está em uso em outro terminal."));
        return;
    }
    Declaration none(access);
    ListEnv env(host.ui(), none);
    (void)EDITA(env, kStatementList);
    // Closes the statement table and every other table the list opened.
    access.close_all();
}

// The clients of last year's register in the choice list; the CPFs marked.
std::vector<std::string> choose_prior_clients(ImportHost& host, const PriorFolder& prior) {
    store::Access& access = host.access();
    Operator& op = access.op();
    std::vector<std::string> out;
    // An empty result when the choice-list table cannot be opened; nothing is shown then.
    if (!access.ABERTURA(kLisNome, true) || !access.is_open(store::WorkArea{kLisNome, store::Role::Table})) return out;
    {
        store::Table& list = access.area(kLisNome);
        // The choice list is emptied and refilled with one row per client of last year's folder.
        // The names come from last year's table 9.
        list.zap();
        const PriorTable& reg = prior.table(9);
        for (const std::string& cpf : prior_clients(prior)) {
            // Filling stops at the first row that cannot be appended, and the rows written so far
            // are still offered.
            if (!list.append_blank()) break;
            list.put("CPF", Value(cpf));
            // The name comes from the first row that last year's register holds for that CPF.
            list.put("NOMECONTR", Value(reg.text(reg.of(cpf).front(), "NOMECONTR")));
            list.put("ORIGEM", Value("TARVO 20" + std::string(year::CANOANTER) + "     "));
            // A blank IMPRE leaves the client unmarked until the operator types S.
            list.put("IMPRE", Value(std::string(" ")));
        }
        list.commit();
        list.set_order(1);
    }
    // After the operator edits the list, the CPFs whose IMPRE is "S" are collected, trimmed and in
    // either case.
    edit_choice_list(host, access);
    if (access.is_open(store::WorkArea{kLisNome, store::Role::Table})) {
        store::Table& t = access.area(kLisNome);
        t.set_order(1);
        for (t.go_top(); !t.eof(); t.skip())
            if (UPPER(trim(t.get("IMPRE").text())) == "S") out.push_back(trim(t.get("CPF").text()));
    }
    access.close(kLisNome);
    // Nothing marked is reported here, so CONVIRZORVA simply returns on the empty result.
    if (out.empty())
        op.message(cp("Nenhum contribuinte foi marcado para a conversão.\nMarque com S (sim) nos que deseja converter."));
    return out;
}

}  // namespace

// Variant 1 imports the file, 2 opens the form, 3 edits the list and 4 transfers. Any other
// variant does nothing.
void CONVFOLHA(ImportHost& host, int variant) {
    switch (variant) {
        case 1: import_statements_file(host); break;
        case 2: PEGACOM(host); break;
        case 3: edit_statements(host); break;
        case 4: transfer_statements(host); break;
        default: break;
    }
}

void CONVIRZORVA(ImportHost& host) {
    Operator& op = host.access().op();
    std::string source, destination;
    PriorFolder prior;
    // Asks for the folders until last year's folder can be read. Cancelling, or declining to keep
    // searching, ends without change.
    for (;;) {
        if (!PEGAOSDIR(host, kPreviousYear, source, destination)) return;
        std::string why;
        if (read_prior_folder(source, prior, why)) break;
        op.error(why + cp("\nEntre na pasta indicada para criá-lo"));
        if (op.ask_yes_no(cp("Continua procurando?"), 'N') == 'N') return;
    }
    const std::vector<std::string> marked = choose_prior_clients(host, prior);
    if (marked.empty()) return;
    const std::string from = "Ao buscar dados de 20" + std::string(year::CANOANTER) + " para 20" + year::CANOATUAL;
    ConversionAnswers answers;
    // Choice 0 cancels. Choice 2 carries sold goods ('S') and choice 1 leaves them out ('N').
    const int sold = op.choose(from + cp("\ncaso encontre um bem vendido qual\n     a providência a tomar ?     "),
                               {cp(" Não transporte esse bem p/TARVO20") + year::CANOATUAL, cp(" Sim transporte o bem vendido.   ")}, 1);
    if (sold == 0) return;
    answers.MOST_VEND = sold == 2 ? 'S' : 'N';
    const int individuals = op.choose(
        from + cp("\ncaso encontre lancamentos na P. Fisica qual\n     a providencia a tomar ?     "),
        {cp(" 1 - Nao transfira nenhum lancamento p/TARVO20") + year::CANOATUAL, cp(" 2 - So os nomes dos locatarios de Alugueis"),
         cp(" 3 - Todos os nomes de fontes pagadoras.")},
        3);
    if (individuals == 0) return;
    // Choices 1 to 3 become the characters '1' to '3'; choice 3 gives '3', all paying-source
    // names.
    answers.CBUSPFIS = char('0' + individuals);
    Ui& ui = host.ui();
    Counts counts;
    counts.total = int(marked.size());
    DEFINEJAN(ui, kCountsWindow, 0x1F, 0x1E, 0x1F, 8, 25, 15, 55, 2);
    ABREJAN(ui, kCountsWindow);
    MOSTRA_CONTAGEM(ui, counts);
    ImportEnv env(host.access());
    std::vector<std::string> failed, converted;
    for (const std::string& cpf : marked) {
        // Esc is checked between clients. A confirmed abandon stops the loop, and the clients
        // converted so far keep their data and still get their history.
        if (op.escape_pressed() && op.ask_yes_no(cp("Abandona a conversão dos dados?"), 'N') == 'S') break;
        op.status(cp("ESC - Interrompe a conversão   Convertendo ") + cpf);
        std::string why;
        // Done and Existing both count as converted for the history step, while Declined and
        // Failed are counted as refused. Only a failure keeps its reason for the final message.
        switch (CONV_ZORVAIR(env, prior, cpf, answers, why)) {
            case Converted::Done:
                ++counts.done;
                converted.push_back(cpf);
                break;
            case Converted::Existing:
                ++counts.existing;
                converted.push_back(cpf);  // converted before: its history may not have come yet
                break;
            case Converted::Declined: ++counts.refused; break;
            case Converted::Failed:
                ++counts.refused;
                failed.push_back(cpf + ": " + why);
                break;
        }
        MOSTRA_CONTAGEM(ui, counts);
    }
    FECHAJAN(ui, kCountsWindow);
    // The clients' earlier years kept by last year's installation come along.
    if (!converted.empty()) {
        PriorTable history;
        std::string why;
        if (!read_prior_history(host.setting("DIRINST"), history, why)) op.error(why);
        else (void)carry_history(host.access(), history, converted);
    }
    host.access().close_all();
    // AJUST_DIR runs only when at least one client was newly converted, not for existing ones
    // alone.
    if (counts.done > 0) host.AJUST_DIR(destination);
    std::string text = cp("Conversão concluída: ") + std::to_string(counts.done) + cp(" convertido(s), ") +
                       std::to_string(counts.existing) + cp(" já existente(s), ") + std::to_string(counts.refused) +
                       cp(" não convertido(s).");
    // The message lists at most the first 10 failures with their reasons.
    for (std::size_t k = 0; k < failed.size() && k < 10; ++k) text += "\n" + failed[k];
    op.message(text);
}

}  // namespace tarvo::import
