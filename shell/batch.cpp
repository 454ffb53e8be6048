#include "shell/batch.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/cp850.h"
#include "check/confere.h"
#include "core/numbers.h"
#include "core/text.h"
#include "darf/amounts.h"
#include "darf/slip.h"
#include "data/embedded.h"
#include "declarations/journal.h"
#include "declarations/loader.h"
#include "declarations/save_group.h"
#include "declarations/saver.h"
#include "declarations/work_clock.h"
#include "core/ids.h"
#include "import/history.h"
#include "import/import.h"
#include "import/previous_year.h"
#include "import/statements.h"
#include "shell/batch_print.h"
#include "shell/declaration_hooks.h"
#include "shell/environment.h"
#include "shell/folder_switch.h"
#include "shell/program.h"
#include "shell/sending.h"
#include "shell/settings_io.h"
#include "shell/startup.h"
#include "store/catalogue.h"
#include "store/error.h"
#include "store/names.h"
#include "store/shipped.h"
#include "tax/late_charges.h"
#include "utilities/backup.h"
#include "utilities/city_codes.h"

namespace tarvo {
namespace {

struct BatchArgs {
    std::string command;
    std::string folder;
    std::string irpf;  // export: the filing program's folder instead of the configured one
    std::string payment;  // darf: the payment date DD/MM/AAAA
    std::string output;   // darf: the folder of the printed DARFs
    std::string kind;     // import: the kind of the files
    std::string origin;   // import tarvo20: last year's data folder
    std::string install;  // import tarvo20: last year's installation folder (its history of earlier years)
    std::string archive;  // backup, restore: the archive
    import::ConversionAnswers answers;  // import tarvo20: --vendidos, --pfisica
    std::string report, pages, pdf, letter;  // print: --relatorio, --paginas, --pdf, --carta
    std::vector<std::string> cpfs;
    std::string error;
};

BatchArgs parse(const std::vector<std::string>& args) {
    BatchArgs b;
    if (args.empty()) {
        b.error = "falta o comando (calc, check, export, darf, cidades, import, print, backup ou restore)";
        return b;
    }
    b.command = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--folder" && i + 1 < args.size()) b.folder = args[++i];
        else if (args[i] == "--irpf" && i + 1 < args.size() && b.command == "export") b.irpf = args[++i];
        else if (args[i] == "--pagamento" && i + 1 < args.size() && b.command == "darf") b.payment = args[++i];
        else if (args[i] == "--saida" && i + 1 < args.size() && b.command == "darf") b.output = args[++i];
        else if (args[i] == "--tipo" && i + 1 < args.size() && b.command == "import") b.kind = args[++i];
        else if (args[i] == "--origem" && i + 1 < args.size() && b.command == "import") b.origin = args[++i];
        else if (args[i] == "--instalacao" && i + 1 < args.size() && b.command == "import") b.install = args[++i];
        else if (args[i] == "--arquivo" && i + 1 < args.size() && (b.command == "backup" || b.command == "restore"))
            b.archive = args[++i];
        else if (args[i] == "--vendidos" && i + 1 < args.size() && b.command == "import" && (args[i + 1] == "S" || args[i + 1] == "N"))
            b.answers.MOST_VEND = args[++i][0];
        else if (args[i] == "--pfisica" && i + 1 < args.size() && b.command == "import" && args[i + 1].size() == 1 &&
                 args[i + 1][0] >= '1' && args[i + 1][0] <= '3')
            b.answers.CBUSPFIS = args[++i][0];
        else if (b.command == "print" && i + 1 < args.size() && (args[i] == "--relatorio" || args[i] == "--paginas" || args[i] == "--pdf" || args[i] == "--carta"))
            (args[i] == "--relatorio" ? b.report : args[i] == "--paginas" ? b.pages : args[i] == "--pdf" ? b.pdf : b.letter) = args[i + 1], ++i;
        else if (args[i].rfind("--", 0) == 0) b.error = "opção desconhecida " + args[i];
        else b.cpfs.push_back(args[i]);
    }
    const bool archive = b.command == "backup" || b.command == "restore";
    if (b.command != "calc" && b.command != "export" && b.command != "darf" && b.command != "cidades" && b.command != "import" &&
        b.command != "check" && b.command != "print" && !archive)
        b.error = "comando desconhecido " + b.command;
    else if (b.folder.empty()) b.error = "falta --folder PASTA";
    else if (archive && b.archive.empty()) b.error = "falta --arquivo ARQUIVO";
    else if (archive && !b.cpfs.empty()) b.error = "argumento a mais " + b.cpfs.front();
    else if (b.command == "darf" && b.payment.empty()) b.error = "falta --pagamento DD/MM/AAAA";
    else if (b.command == "import" && b.kind.empty()) b.error = "falta --tipo (bens-txt, bens-imoveis, bens-xml, leao, ecac, lcdpr, dec, recibo, rendpf, leao-prog, rural-prog, pre, folha ou tarvo20)";
    else if (b.command == "import" && b.kind == "tarvo20" && b.origin.empty()) b.error = "falta --origem PASTA (os dados do ano anterior)";
    else if (b.command == "import" && b.kind != "tarvo20" && b.cpfs.empty()) b.error = "falta o arquivo a importar";
    return b;
}

// Whether the folder holds the register (its name in any case), even one that does not
// open: a folder without it is not a data folder of this system.
bool holds_register(const std::string& folder) {
    const std::string name = store::declaration_file(9) + ".DBF";
    return !store::folder_entries(folder, [&](const std::string& n) { return UPPER(n) == name; }).empty();
}

// Opens the folder's register in its area; false (with the message) when it cannot be.
bool open_register(Program& p, BatchOperator& op) {
    if (p.access.ABERTURA(9) && p.access.is_open(store::WorkArea{9, store::Role::Table})) return true;
    op.error(cp("o cadastro de contribuintes ") + p.access.settings.data_folder + "/" + store::declaration_file(9) +
             cp(".DBF não pôde ser aberto"));
    return false;
}

// Every client of the register, in its order; false when the register cannot be read.
bool all_clients(Program& p, BatchOperator& op, std::vector<std::string>& out) {
    if (!open_register(p, op)) return false;
    store::Table& t = p.access.area(9);
    for (int attempt = 0;; ++attempt) {
        out.clear();
        try {
            for (t.go_top(); !t.eof(); t.skip()) out.push_back(trim(t.get("CPF").text()));
            break;
        } catch (const store::IndexRebuilt&) {
            if (attempt > 0) throw;  // rebuilt in the middle of the walk: once more from the top
        }
    }
    return true;
}

// The register, open (shared) for the whole run; opened again after a failure closed it.
bool register_open(Program& p, BatchOperator& op) {
    return p.access.is_open(store::WorkArea{9, store::Role::Table}) || open_register(p, op);
}

// Whether the client is in the folder's register; its NUSUAT when it is.
bool registered(Program& p, BatchOperator& op, const std::string& cpf, std::string* nusuat = nullptr) {
    if (!register_open(p, op)) return false;
    store::Table& reg = p.access.area(9);
    reg.set_order(1);
    const bool found = reg.seek(Value(cpf));
    if (found && nusuat) *nusuat = reg.get("NUSUAT").text();
    if (!found) op.error(cp("contribuinte não cadastrado na pasta"));
    return found;
}

// A result line on standard output: the fields separated by ";" (UTF-8).
void result_line(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& f : fields) line += (line.empty() ? "" : ";") + cp850_to_utf8(f);
    std::fprintf(stdout, "%s\n", line.c_str());
}

// The CPF a command-line argument names: 11 digits, written with or without the dots and
// the hyphen, with right check digits. Empty, with the reason, when it is not one.
std::string cpf_argument(BatchOperator& op, const std::string& arg) {
    std::string digits;
    for (char c : arg) {
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        } else if (c != '.' && c != '-') {
            op.error(cp("CPF inválido: tem caracteres que não são dígitos"));
            return {};
        }
    }
    if (digits.size() != 11) {
        op.error(cp("CPF inválido: deve ter 11 dígitos"));
        return {};
    }
    // The check digits by the entry's own rule; its message, on one line.
    ScriptedOperator check;
    if (!VAL_CPF(check, digits, true)) {
        const std::vector<std::string> why = check.texts(ScriptedOperator::Kind::Error);
        std::string text = why.empty() ? std::string() : why.back();
        for (char& c : text)
            if (c == '\n') c = ' ';
        op.error(cp("CPF inválido: ") + text);
        return {};
    }
    return digits;
}

// The time a client may wait for another terminal: TARVO_ESPERA seconds, 30 when unset.
// False when the setting is not a number of seconds.
bool waiting_limit(std::chrono::milliseconds& limit) {
    limit = std::chrono::seconds(30);
    const std::optional<std::string> text = env("TARVO_ESPERA");
    if (!text) return true;
    char* end = nullptr;
    const double seconds = std::strtod(text->c_str(), &end);
    if (text->empty() || end == nullptr || *end != '\0' || !(seconds >= 0) || seconds > 86400) return false;
    limit = std::chrono::milliseconds(std::llround(seconds * 1000));
    return true;
}

// The SELIC rates of the installation, read once for the run.
struct Rates {
    tax::SelicRates SELIC;
    std::string ANOMES;
    std::string damage;  // why the table was not read whole
};

// Loads one client's declaration and saves it, the save computing it from its lists, its save
// joining `group`; `figures`: the model saved ("simplificada" or "completa") and the tax to
// pay (negative: to refund).
bool calc_one(Program& p, BatchOperator& op, ProgramHooks& hooks, const Rates& rates, const std::string& cpf,
              std::vector<std::string>& figures, declarations::SaveGroup& group,
              std::vector<store::UsoLogRecord>& usage, bool& copies_loaded) {
    Declaration d(p.access);
    d.reg.CPF = cpf;
    d.tax.SELIC = rates.SELIC;
    d.tax.ANOMES = rates.ANOMES;
    d.tax.SELIC_LOADED = true;
    declarations::DeclarationSession s(d, declaration_settings(p), hooks);
    s.command = 0;  // not opened for editing: no terminal claim on the client
    s.compute_at_load = false;  // the save computes the whole declaration, once
    s.hold_until_save = true;   // the client's lock kept from the load to the save
    s.settle_folder = group.empty();
    s.usage_entries = &usage;  // logged when the group is written
    s.copies_hold_no_work = copies_loaded;
    const int errors_before = op.errors();
    std::string nusuat;
    if (!registered(p, op, cpf, &nusuat)) return false;
    if (!declarations::check_before_load(s, nusuat)) {
        op.error(cp("declaração aberta em outro terminal: não recalculada"));
        return false;
    }
    if (!declarations::INIC_VAR(s, 1, 1)) return false;
    copies_loaded = true;
    const bool saved = declarations::SALVATUDO(s, 1, &group);
    p.access.FECHA_PROV();
    figures = {trim(d.reg.USAPADRAO) == "S" ? "simplificada" : "completa", trim(STR(d.reg.IMPPGRE, 15, 2))};
    return saved && op.errors() == errors_before;
}

// The text of a client given up after waiting for another terminal.
std::string gave_up_text(const BatchOperator& op) {
    return cp("não feito: outro terminal ocupou os dados deste contribuinte por mais de ") + op.patience_text() + " s";
}

// `calc` over the clients `args` (CPF arguments when `named`, else the register's own): each
// computed once and its save joined to a group of saves, committed every 50 clients or
// 200 ms (the first save's wait), and before the batch would wait for another terminal, so
// that the group never keeps a client from one for longer. One line per client, in the
// order of the arguments, given once its group committed. Answers the clients that failed.
std::vector<std::string> calc_all(Program& p, BatchOperator& op, ProgramHooks& hooks, const Rates& rates,
                                  const std::vector<std::string>& args, bool named) {
    struct Line {
        std::string client;  // the CPF, or the argument that is not one
        std::vector<std::string> fields;
        bool done = false;
        bool in_group = false;  // done once its group commits
    };
    std::vector<std::string> failed;
    std::vector<Line> waiting;  // lines held back until the group commits, in order
    declarations::SaveGroup group(p.access);
    std::vector<store::UsoLogRecord> usage;  // the USOLOG entries of the clients not yet logged
    bool copies_loaded = false;  // a client was loaded into this terminal's working copies
    auto give = [&](const Line& l) {
        if (l.done) {
            result_line(l.fields);
        } else {
            failed.push_back(l.client);
            result_line({l.client, "erro"});
        }
    };
    auto commit = [&] {
        for (const auto& o : group.commit([&](const std::string& cpf) { op.begin("CPF " + cpf); })) {
            if (o.result == declarations::ApplyResult::Done) continue;
            op.begin("CPF " + o.cpf);
            if (o.result == declarations::ApplyResult::GaveUp) op.error(gave_up_text(op));
            op.error(cp("gravação não concluída: fica guardada e será completada na próxima abertura da pasta"));
            for (Line& l : waiting)
                if (l.in_group && l.client == o.cpf) l.done = false;
        }
        declarations::append_usage_log(p.access, usage);
        usage.clear();
        for (const Line& l : waiting) give(l);
        waiting.clear();
        std::fflush(stdout);
    };
    for (const std::string& arg : args) {
        op.begin("CPF " + arg);
        const std::string cpf = named ? cpf_argument(op, arg) : arg;
        Line line{cpf.empty() ? arg : cpf, {}, false, false};
        if (!cpf.empty()) try {
            op.begin("CPF " + cpf);
            // A client already in the group is saved again only after the group.
            if (group.due() || group.holds(cpf)) commit();
            for (int attempt = 0;; ++attempt) {
                // Holding the group, a wait gives up at once: the group is committed (its
                // clients released), then the client is done again, waiting as usual.
                op.set_hurry(!group.empty());
                std::vector<std::string> figures;
                line.done = calc_one(p, op, hooks, rates, cpf, figures, group, usage, copies_loaded);
                op.set_hurry(false);
                if (!line.done && op.hurried() && attempt == 0) {
                    commit();
                    op.begin("CPF " + cpf);
                    continue;
                }
                line.in_group = group.holds(cpf);
                line.fields = {cpf, "calculado"};
                line.fields.insert(line.fields.end(), figures.begin(), figures.end());
                break;
            }
            if (!line.done && op.gave_up_waiting()) op.error(gave_up_text(op));
        } catch (const std::exception& e) {
            // A table that failed under this client (damaged, unreadable): reported, the next goes on.
            op.set_hurry(false);
            op.error(e.what());
            p.access.FECHA_TODO();
            p.access.close(9);
            line.done = false;
            line.in_group = group.holds(cpf);
        }
        if (waiting.empty() && group.empty()) give(line);
        else waiting.push_back(std::move(line));
    }
    commit();
    return failed;
}

// The client's DARFs paid on `payment`: one line a payable DARF on standard output,
// "CPF;code;period;due date;principal;fine;interest;total"; with an output folder, the
// printed slips too.
bool darf_one(Program& p, BatchOperator& op, ProgramHooks& hooks, const Rates& rates, const std::string& cpf,
              Date payment, const std::string& output) {
    Declaration d(p.access);
    d.reg.CPF = cpf;
    d.tax.SELIC = rates.SELIC;
    d.tax.ANOMES = rates.ANOMES;
    d.tax.SELIC_LOADED = true;
    declarations::DeclarationSession s(d, declaration_settings(p), hooks);
    s.command = 0;  // read only: no terminal claim on the client
    if (!registered(p, op, cpf)) return false;
    if (!declarations::INIC_VAR(s, 1, 1)) return false;
    std::array<Date, 8> vcto{};
    for (std::size_t i = 0; i < vcto.size() && i < p.ADATVENC.size(); ++i) vcto[i] = p.ADATVENC[i];
    const std::vector<darf::Darf> darfs = darf::every_darf(d, vcto, payment, tax::selic_of(d));
    // Interest that lacks a month's rate (a table not updated, cut short or damaged) would be
    // understated: the client's DARFs are not given.
    if (std::any_of(darfs.begin(), darfs.end(), [](const darf::Darf& x) { return x.rates_missing; })) {
        const std::string& latest = d.tax.ANOMES;
        op.error(cp("os juros pedem taxas Selic que a tabela UFIRM não tem (") +
                 (latest.size() == 6 ? cp("última taxa: ") + latest.substr(4) + "/" + latest.substr(0, 4)
                                     : cp("nenhuma taxa lida")) +
                 (rates.damage.empty() ? std::string() : "; " + rates.damage) + cp("): DARFs não emitidos"));
        if (!rates.damage.empty()) op.error(store::reinstall_hint(strip_trailing_slash(p.ROTADEF), "UFIRM"));
        p.access.FECHA_PROV();
        return false;
    }
    int payable = 0;
    for (const darf::Darf& x : darfs) {
        if (!x.payable()) continue;
        ++payable;
        std::printf("%s\n", darf::batch_line(x).c_str());
    }
    std::fflush(stdout);
    bool printed = true;
    if (!output.empty()) printed = darf::print_batch(op, d, darfs, output);
    p.access.FECHA_PROV();
    op.message(std::to_string(darfs.size()) + " DARF(s), " + std::to_string(payable) + cp(" a pagar"));
    return printed;
}

// The consistency check of the main menu on one client: the folder's list of findings
// rewritten (personal notes kept), one line a finding on standard output,
// "CPF;code;severity;form;text" (severity 1 error, 2 danger, 3 warning, 0 informative).
bool check_one(Program& p, BatchOperator& op, ProgramHooks& hooks, const std::string& cpf) {
    Declaration d(p.access);
    d.reg.CPF = cpf;
    declarations::DeclarationSession s(d, declaration_settings(p), hooks);
    s.command = 0;  // no terminal claim on the client: only its list of findings is written
    std::string nusuat;
    if (!registered(p, op, cpf, &nusuat)) return false;
    // Another terminal's save would put back its own copy of the list: not checked now.
    if (!declarations::check_before_load(s, nusuat)) {
        op.error(cp("declaração aberta em outro terminal: não conferida"));
        return false;
    }
    if (!declarations::INIC_VAR(s, 1, 1)) return false;
    const check::CheckResult r = check::CONFERE(d, 1);
    p.access.FECHA_PROV();
    if (!r.ran) return false;
    for (const check::Finding& f : r.findings)
        result_line({cpf, std::to_string(f.CODERR), std::to_string(f.GRAU), std::to_string(f.PAGINA), trim(f.OBSERV)});
    std::fflush(stdout);
    if (!r.findings.empty())
        op.message(std::to_string(r.counts.errors) + cp(" erro(s), ") + std::to_string(r.counts.dangers) +
                   cp(" perigo(s), ") + std::to_string(r.counts.warnings) + cp(" atenção(ões)"));
    return true;
}

// The municipality codes of the assets of the clients `args` (CPF arguments when `named`,
// else the register's own), in one pass: "CPF;cidades;FILLED;UNKNOWN" per client done,
// "CPF;erro" per client left as it was. Answers the clients that failed.
std::vector<std::string> city_codes(Program& p, BatchOperator& op, const std::vector<std::string>& args, bool named) {
    std::vector<std::string> failed, cpfs;
    std::vector<std::pair<std::string, std::string>> order;  // argument, CPF ("" when refused)
    for (const std::string& arg : args) {
        op.begin("CPF " + arg);
        std::string cpf = named ? cpf_argument(op, arg) : arg;
        if (!cpf.empty() && named) {
            op.begin("CPF " + cpf);
            if (!registered(p, op, cpf)) cpf.clear();
        }
        if (!cpf.empty()) cpfs.push_back(cpf);
        order.emplace_back(arg, cpf);
    }
    op.begin("");
    op.set_prefix("");
    // No pass at all when no argument named a client of the folder (an empty list is every client).
    utilities::CityCodeResult r;
    if (!cpfs.empty()) r = utilities::fill_city_codes(p.access, op, cpfs);
    for (const auto& [arg, cpf] : order) {
        const auto it = r.clients.find(cpf);
        const bool done = !cpf.empty() && r.opened && (it == r.clients.end() || it->second.skipped.empty()) &&
                          !(r.stopped && it == r.clients.end());
        if (done) {
            const int items = it == r.clients.end() ? 0 : it->second.items;
            const int unknown = it == r.clients.end() ? 0 : it->second.unknown;
            result_line({cpf, "cidades", std::to_string(items), std::to_string(unknown)});
        } else {
            failed.push_back(cpf.empty() ? arg : cpf);
            result_line({failed.back(), "erro"});
        }
    }
    return failed;
}

// The files of `import`, each read into the clients of the data folder: one line per client
// a file gave, "FILE;CPF;importado" or "FILE;CPF;erro" (CPF empty when the file named none).
// Answers the files that failed.
std::vector<std::string> import_files(Program& p, BatchOperator& op, const std::string& kind_name,
                                      const std::vector<std::string>& files) {
    import::Kind kind = import::Kind::AssetsText;
    const bool properties_only = kind_name == "bens-imoveis";
    (void)import::kind_of(properties_only ? "bens-txt" : kind_name, kind);
    std::vector<std::string> failed;
    for (const std::string& file : files) {
        op.begin(file);
        import::ImportEnv env(p.access);
        env.variant = properties_only ? 1 : 2;
        env.other_folders = folder_list(p);
        bool ok = true;
        std::vector<import::Outcome> outcomes;
        if (store::find_file(file).empty()) {
            op.error(cp("arquivo não encontrado"));
            outcomes.push_back({});
        } else {
            try {
                outcomes = import::CONVARQ(env, kind, store::find_file(file));
            } catch (const std::exception& e) {
                op.error(e.what());
                outcomes.push_back({});
            }
        }
        p.access.close_all();
        for (const import::Outcome& o : outcomes) {
            if (o.existing && !o.why.empty()) op.error(o.why);
            else if (o.existing) op.message("CPF " + o.cpf + cp(": já existente, os dados do arquivo já estavam na declaração"));
            result_line({file, o.cpf, o.imported ? "importado" : "erro"});
            ok = ok && o.imported;
        }
        if (!ok || outcomes.empty()) failed.push_back(file);
    }
    return failed;
}

// The statements files (FOLHA.TXT) into the statement table: "FILE;N;importado" with the
// statements stored, or "FILE;N;erro" when the file or some statement was refused.
std::vector<std::string> import_statements(Program& p, BatchOperator& op, const std::vector<std::string>& files) {
    std::vector<std::string> failed;
    for (const std::string& file : files) {
        op.begin(file);
        import::ImportEnv env(p.access);
        import::Outcome o;
        if (store::find_file(file).empty()) op.error(cp("arquivo não encontrado"));
        else try {
            o = import::IMPORTA(env, store::find_file(file));
        } catch (const std::exception& e) {
            op.error(e.what());
        }
        p.access.close(import::kStatementTable);
        result_line({file, std::to_string(o.records), o.imported ? "importado" : "erro"});
        if (!o.imported) failed.push_back(file);
    }
    return failed;
}

// Last year's clients of `origin` (those named, or all of last year's register) converted
// into the data folder: "CPF;convertido", "CPF;existente" (already in this year's register),
// "CPF;recusado" (a final estate or exit declaration) or "CPF;erro". The list of CPFs is
// replaced by the clients tried. With last year's installation `install`, the history of
// earlier years it keeps for the clients converted (or already here) comes along.
std::vector<std::string> convert_previous_year(Program& p, BatchOperator& op, const std::string& origin,
                                               const std::string& install, const import::ConversionAnswers& answers,
                                               std::vector<std::string>& cpfs) {
    import::PriorFolder prior;
    import::PriorTable history;
    std::string why;
    op.begin(origin);
    if (!import::read_prior_folder(strip_trailing_slash(origin), prior, why)) {
        op.error(why);
        return {origin};
    }
    if (!install.empty() && !import::read_prior_history(strip_trailing_slash(install), history, why)) {
        op.error(why);
        return {install};
    }
    std::vector<std::string> here;  // converted now or before: their history is carried
    if (cpfs.empty()) cpfs = import::prior_clients(prior);
    std::vector<std::string> failed;
    import::ImportEnv env(p.access);
    for (const std::string& arg : cpfs) {
        op.begin("CPF " + arg);
        const std::string cpf = cpf_argument(op, arg);
        import::Converted c = import::Converted::Failed;
        why.clear();
        if (!cpf.empty()) try {
            c = import::CONV_ZORVAIR(env, prior, cpf, answers, why);
        } catch (const std::exception& e) {
            why = e.what();
            p.access.FECHA_TODO();
            p.access.close(9);
        }
        if (c == import::Converted::Failed && !why.empty()) op.error(why);
        const char* word = c == import::Converted::Done       ? "convertido"
                           : c == import::Converted::Existing ? "existente"
                           : c == import::Converted::Declined ? "recusado"
                                                              : "erro";
        result_line({cpf.empty() ? arg : cpf, word});
        if (c == import::Converted::Failed) failed.push_back(cpf.empty() ? arg : cpf);
        if (c == import::Converted::Done || c == import::Converted::Existing) here.push_back(cpf);
    }
    if (history.present && !here.empty()) {
        op.begin(install);
        const int added = import::carry_history(p.access, history, here);
        if (added < 0) failed.push_back(install);
        else op.message(std::to_string(added) + cp(" registro(s) do histórico de anos anteriores trazido(s)"));
    }
    return failed;
}

// `backup` and `restore` of the data folder `folder` with the archive `archive`: one line on
// standard output, "ARQUIVO;gravado;TABELAS;BYTES" or "PASTA;restaurada;TABELAS;BYTES".
// 0 done, 1 not done (nothing changed, or a restore's switch left for the next opening),
// 2 a missing archive to restore, 3 the archiver not installed.
int backup_or_restore(const BatchArgs& b, const std::string& folder) {
    BatchOperator op;
    std::chrono::milliseconds patience;
    if (!waiting_limit(patience)) {
        std::fprintf(stderr, "tarvo --batch: TARVO_ESPERA deve ser um número de segundos\n");
        return 2;
    }
    op.set_patience(patience);
    const bool backup = b.command == "backup";
    if (!backup && !store::file_exists(b.archive)) {
        std::fprintf(stderr, "tarvo --batch: o arquivo %s não existe\n", b.archive.c_str());
        return 2;
    }
    if (backup && !holds_register(folder)) {
        std::fprintf(stderr, "tarvo --batch: a pasta %s não é uma pasta de dados (não tem o cadastro %s.DBF)\n",
                     folder.c_str(), store::declaration_file(9).c_str());
        return 2;
    }
    store::Access access(op);
    access.settings.data_folder = folder;
    access.settings.install_folder = access.settings.work_folder = folder;
    const std::optional<std::string> terminal = env("TERMINAL");
    if (terminal && terminal->size() == 2 && std::isdigit(static_cast<unsigned char>((*terminal)[0])) &&
        std::isdigit(static_cast<unsigned char>((*terminal)[1])))
        access.settings.terminal = *terminal;
    op.set_prefix(backup ? b.archive : folder);
    utilities::BackupReport r;
    bool done = false;
    try {
        done = backup ? utilities::backup_folder(access, b.archive, patience, r)
                      : utilities::restore_folder(access, b.archive, patience, r);
    } catch (const std::exception& e) {
        r.why = e.what();
    }
    access.close_all();
    if (!done) {
        op.error(r.why);
        result_line({backup ? b.archive : folder, "erro"});
        return r.archiver_missing ? 3 : 1;
    }
    result_line({backup ? b.archive : folder, backup ? "gravado" : "restaurada", std::to_string(r.tables),
                 std::to_string(r.bytes)});
    return 0;
}

}  // namespace

int run_batch(const std::vector<std::string>& args) {
    const BatchArgs b = parse(args);
    if (!b.error.empty()) {
        std::fprintf(stderr,
                     "tarvo --batch: %s\nuso: tarvo --batch calc --folder PASTA [CPF ...]\n"
                     "     tarvo --batch check --folder PASTA [CPF ...]\n"
                     "     tarvo --batch export --folder PASTA [--irpf PASTA_DO_IRPF] [CPF ...]\n"
                     "     tarvo --batch darf --folder PASTA --pagamento DD/MM/AAAA [--saida PASTA] [CPF ...]\n"
                     "     tarvo --batch cidades --folder PASTA [CPF ...]\n"
                     "     tarvo --batch print --folder PASTA --relatorio N [--paginas LISTA] [--carta NOME] --pdf PASTA [CPF ...]\n"
                     "     tarvo --batch import --folder PASTA --tipo TIPO ARQUIVO ...\n"
                     "     tarvo --batch import --folder PASTA --tipo tarvo20 --origem PASTA [--instalacao PASTA] [--vendidos S|N] [--pfisica 1|2|3] [CPF ...]\n"
                     "     tarvo --batch backup --folder PASTA --arquivo ARQUIVO.7z\n"
                     "     tarvo --batch restore --folder PASTA --arquivo ARQUIVO.7z\n",
                     b.error.c_str());
        return 2;
    }
    import::Kind kind;
    if (b.command == "import" && b.kind != "bens-imoveis" && b.kind != "folha" && b.kind != "tarvo20" && !import::kind_of(b.kind, kind)) {
        std::fprintf(stderr, "tarvo --batch: tipo desconhecido %s (bens-txt, bens-imoveis, bens-xml, leao, ecac, lcdpr, dec, recibo, rendpf, leao-prog, rural-prog, pre, folha ou tarvo20)\n",
                     b.kind.c_str());
        return 2;
    }
    const std::string folder = strip_trailing_slash(b.folder);
    if (!b.origin.empty() && !folder_exists(strip_trailing_slash(b.origin))) {
        std::fprintf(stderr, "tarvo --batch: a pasta %s não existe\n", b.origin.c_str());
        return 2;
    }
    if (!b.install.empty() && !folder_exists(strip_trailing_slash(b.install))) {
        std::fprintf(stderr, "tarvo --batch: a pasta %s não existe\n", b.install.c_str());
        return 2;
    }
    if (!folder_exists(folder)) {
        std::fprintf(stderr, "tarvo --batch: a pasta %s não existe\n", folder.c_str());
        return 2;
    }
    // A restore is made over a folder whose register may be lost.
    if (b.command == "backup" || b.command == "restore") return backup_or_restore(b, folder);
    // Nothing is created in a folder that is not a data folder.
    if (!holds_register(folder)) {
        std::fprintf(stderr, "tarvo --batch: a pasta %s não é uma pasta de dados (não tem o cadastro %s.DBF)\n",
                     folder.c_str(), store::declaration_file(9).c_str());
        return 2;
    }
    Date payment;
    if (b.command == "darf") {
        payment = b.payment.size() == 10 ? CTOD(b.payment) : Date();
        if (payment.empty()) {
            std::fprintf(stderr, "tarvo --batch: data de pagamento inválida %s (DD/MM/AAAA)\n", b.payment.c_str());
            return 2;
        }
        if (!b.output.empty() && !folder_exists(strip_trailing_slash(b.output))) {
            std::fprintf(stderr, "tarvo --batch: a pasta %s não existe\n", b.output.c_str());
            return 2;
        }
    }
    BatchPrintOptions printing;
    if (b.command == "print") {
        const std::string wrong = batch_print_options(b.report, b.pages, b.pdf, b.letter, printing);
        if (!wrong.empty()) {
            std::fprintf(stderr, "tarvo --batch: %s\n", cp850_to_utf8(wrong).c_str());
            return 2;
        }
    }
    std::chrono::milliseconds patience;
    if (!waiting_limit(patience)) {
        std::fprintf(stderr, "tarvo --batch: TARVO_ESPERA deve ser um número de segundos\n");
        return 2;
    }
    BatchOperator op;
    op.set_patience(patience);
    try {
        Program p(nullptr, op);
        p.HOJE = p.DATCALEN = today();
        INICIOSIS(p);
        std::vector<store::CsvSource> sources;
        for (const EmbeddedFile& f : embedded_data_files()) sources.push_back({std::string(f.name), f.content});
        for (const std::string& e : store::install_shipped_tables(p.ROTADEF, sources).errors) op.error(utf8_to_cp850(e).text);
        if (!CONFIGURA(p)) {
            op.error(cp("Arquivo de configuração sendo usado no momento"));
            return 2;
        }
        p.access.close(42);
        if (!read_parameters(p)) {
            op.error(cp("Arquivo de parâmetros sendo usado no momento"));
            return 2;
        }
        p.config.ROTADOANO = folder;
        p.access.settings.data_folder = folder;
        if (!folder_exists(trim(p.config.dirtrab))) p.config.dirtrab = folder;
        p.access.settings.work_folder = strip_trailing_slash(trim(p.config.dirtrab));
        // The terminal's folder list is held as by the program: one copy per terminal number.
        if (!open_folder_list(p)) return 2;
        // Saves left unfinished are completed first; one that cannot be (a damaged journal set
        // aside, a table that does not open) fails the run.
        const int errors_before = op.errors();
        declarations::complete_pending_saves(p.access);
        const bool folder_failed = op.errors() > errors_before;

        exporter::ExportSettings sending;
        if (b.command == "export") {
            read_export_environment(p);
            p.OPCAO_1 = 63;  // as the sending of every client of the folder
            sending = export_settings(p, b.irpf);
            if (sending.LOCIRPF.empty()) {
                std::fprintf(stderr, "tarvo --batch: a pasta do programa da Receita não está configurada (--irpf PASTA)\n");
                return 2;
            }
            if (!folder_exists(strip_trailing_slash(sending.LOCIRPF))) {
                std::fprintf(stderr, "tarvo --batch: a pasta %s não existe\n", sending.LOCIRPF.c_str());
                return 2;
            }
        }
        // The register: what every command needs. It stays open (shared) for the run; the
        // declaration tables are set aside between clients and the working copies reused.
        std::vector<std::string> cpfs = b.cpfs;
        if (!open_register(p, op) || (cpfs.empty() && b.kind != "tarvo20" && !all_clients(p, op, cpfs))) {
            p.access.close_all();
            return 1;
        }
        p.access.settings.batch = true;
        ProgramHooks hooks(p);
        if (b.command == "darf") {
            // A payment on a weekend is made on the Monday.
            op.set_prefix("");
            payment = darf::payment_day(payment, &op);
        }
        Rates rates;
        if (b.command == "calc") rates.SELIC = tax::load_selic(p.access, &rates.ANOMES);
        if (b.command == "darf") rates.SELIC = tax::load_selic(p.access, &rates.ANOMES, &rates.damage);
        std::vector<std::string> failed;
        if (b.command == "cidades") failed = city_codes(p, op, cpfs, !b.cpfs.empty());
        else if (b.command == "import" && b.kind == "folha") failed = import_statements(p, op, cpfs);
        else if (b.command == "import" && b.kind == "tarvo20") failed = convert_previous_year(p, op, b.origin, b.install, b.answers, cpfs);
        else if (b.command == "import") failed = import_files(p, op, b.kind, cpfs);
        else if (b.command == "print")
            failed = print_clients(p, op, printing, cpfs, !b.cpfs.empty(), [&op](const std::string& a) { return cpf_argument(op, a); });
        else if (b.command == "calc") failed = calc_all(p, op, hooks, rates, cpfs, !b.cpfs.empty());
        else for (const std::string& arg : cpfs) {
            op.begin("CPF " + arg);
            // The folder's own clients are taken as the register holds them.
            const std::string cpf = b.cpfs.empty() ? arg : cpf_argument(op, arg);
            bool done = false;
            if (!cpf.empty()) try {
                op.begin("CPF " + cpf);
                if (b.command == "check") {
                    done = check_one(p, op, hooks, cpf);
                } else if (b.command == "export") {
                    done = registered(p, op, cpf) && export_client(p, hooks, cpf, sending);
                    if (done) result_line({cpf, "exportada", sending.LOCIRPF + cpf});
                    else op.error(cp("não exportada"));
                } else {
                    done = darf_one(p, op, hooks, rates, cpf, payment, strip_trailing_slash(b.output));
                }
                if (!done && op.gave_up_waiting()) op.error(gave_up_text(op));
            } catch (const std::exception& e) {
                // A table that failed under this client (damaged, unreadable): reported, the next goes on.
                op.error(e.what());
                p.access.FECHA_TODO();
                p.access.close(9);
                done = false;
            }
            if (!done) {
                failed.push_back(cpf.empty() ? arg : cpf);
                result_line({failed.back(), "erro"});
            }
        }
        std::fflush(stdout);
        p.access.close_all();
        op.set_prefix("");
        std::fprintf(stderr, "%zu %s, %zu com erro\n", cpfs.size(), b.kind == "tarvo20" ? "clientes" : b.command == "import" ? "arquivos" : "declarações", failed.size());
        if (!failed.empty()) {
            std::string list;
            for (const std::string& cpf : failed) list += (list.empty() ? "" : " ") + cpf;
            std::fprintf(stderr, "com erro: %s\n", list.c_str());
        }
        if (folder_failed) op.error(cp("gravações pendentes da pasta não concluídas (veja acima)"));
        return failed.empty() && !folder_failed ? 0 : 1;
    } catch (const std::exception& e) {
        op.set_prefix("");
        // The engine's texts are code page 850; a library's may be UTF-8.
        const std::string what = e.what();
        op.error(cp("a execução parou: ") + (find_utf8_sequence(what) != std::string::npos ? utf8_to_cp850(what).text : what));
        return 1;
    }
}

}  // namespace tarvo
