#include "shell/batch.h"

#include <cstdio>

#include "core/cp850.h"
#include "core/text.h"
#include "data/embedded.h"
#include "declarations/journal.h"
#include "declarations/loader.h"
#include "declarations/saver.h"
#include "shell/declaration_hooks.h"
#include "shell/environment.h"
#include "shell/program.h"
#include "shell/sending.h"
#include "shell/settings_io.h"
#include "shell/startup.h"
#include "store/error.h"
#include "store/shipped.h"
#include "tax/annual.h"
#include "tax/balance.h"

namespace tarvo {
namespace {

struct BatchArgs {
    std::string command;
    std::string folder;
    std::string irpf;  // export: the filing program's folder instead of the configured one
    std::vector<std::string> cpfs;
    std::string error;
};

BatchArgs parse(const std::vector<std::string>& args) {
    BatchArgs b;
    if (args.empty()) {
        b.error = "falta o comando (calc ou export)";
        return b;
    }
    b.command = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--folder" && i + 1 < args.size()) b.folder = args[++i];
        else if (args[i] == "--irpf" && i + 1 < args.size() && b.command == "export") b.irpf = args[++i];
        else if (args[i].rfind("--", 0) == 0) b.error = "opção desconhecida " + args[i];
        else b.cpfs.push_back(args[i]);
    }
    if (b.command != "calc" && b.command != "export") b.error = "comando desconhecido " + b.command;
    else if (b.folder.empty()) b.error = "falta --folder PASTA";
    return b;
}

std::vector<std::string> all_clients(Program& p) {
    std::vector<std::string> out;
    // A register that cannot be read fails the run: it is not a folder without clients.
    if (!p.access.ABERTURA(9))
        throw store::StoreError(store::declaration_file(9) + cp(".DBF: a lista de clientes da pasta não pôde ser lida"));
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
    p.access.close(9);
    return out;
}

// Whether the client is in the folder's register; its NUSUAT when it is.
bool registered(Program& p, BatchOperator& op, const std::string& cpf, std::string* nusuat = nullptr) {
    if (!p.access.ABERTURA(9)) return false;
    store::Table& reg = p.access.area(9);
    const bool found = reg.seek(Value(cpf));
    if (found && nusuat) *nusuat = reg.get("NUSUAT").text();
    p.access.close(9);
    if (!found) op.error(cp("contribuinte não cadastrado na pasta"));
    return found;
}

// Loads one client's declaration, computes it as saving does and saves it.
bool calc_one(Program& p, BatchOperator& op, ProgramHooks& hooks, const std::string& cpf) {
    op.set_prefix("CPF " + cpf);
    Declaration d(p.access);
    d.reg.CPF = cpf;
    declarations::DeclarationSession s(d, declaration_settings(p), hooks);
    s.command = 0;  // not opened for editing: no terminal claim on the client
    const int errors_before = op.errors();
    std::string nusuat;
    if (!registered(p, op, cpf, &nusuat)) return false;
    if (!declarations::check_before_load(s, nusuat)) {
        op.error(cp("declaração aberta em outro terminal: não recalculada"));
        return false;
    }
    if (!declarations::INIC_VAR(s, 1, 1)) return false;
    // Every total from the lists, as if each line had just been typed, then the balance.
    tax::FI1_T(d, 0);
    tax::BALANCO(d);
    const bool saved = declarations::SALVATUDO(s, 1);
    p.access.FECHA_PROV();
    return saved && op.errors() == errors_before;
}

}  // namespace

int run_batch(const std::vector<std::string>& args) {
    const BatchArgs b = parse(args);
    if (!b.error.empty()) {
        std::fprintf(stderr,
                     "tarvo --batch: %s\nuso: tarvo --batch calc --folder PASTA [CPF ...]\n"
                     "     tarvo --batch export --folder PASTA [--irpf PASTA_DO_IRPF] [CPF ...]\n",
                     b.error.c_str());
        return 2;
    }
    const std::string folder = strip_trailing_slash(b.folder);
    if (!folder_exists(folder)) {
        std::fprintf(stderr, "tarvo --batch: a pasta %s não existe\n", folder.c_str());
        return 2;
    }
    BatchOperator op;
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
    read_parameters(p);
    p.config.ROTADOANO = folder;
    p.access.settings.data_folder = folder;
    if (!folder_exists(trim(p.config.dirtrab))) p.config.dirtrab = folder;
    p.access.settings.work_folder = strip_trailing_slash(trim(p.config.dirtrab));
    // The terminal's folder list is held as by the program: one copy per terminal number.
    if (!open_folder_list(p)) return 2;
    declarations::complete_pending_saves(p.access);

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
    std::vector<std::string> cpfs = b.cpfs;
    if (cpfs.empty()) try {
        cpfs = all_clients(p);
    } catch (const std::exception& e) {
        op.error(e.what());
        p.access.close_all();
        return 1;
    }
    ProgramHooks hooks(p);
    int failed = 0;
    for (const std::string& raw : cpfs) try {
        std::string cpf;
        for (char c : raw)
            if (c >= '0' && c <= '9') cpf.push_back(c);
        if (cpf.size() != 11) {
            op.set_prefix("CPF " + raw);
            op.error(cp("CPF inválido"));
            ++failed;
            continue;
        }
        if (b.command == "export") {
            op.set_prefix("CPF " + cpf);
            if (registered(p, op, cpf) && export_client(p, hooks, cpf, sending)) {
                op.message(cp("exportada para ") + sending.LOCIRPF + cpf);
            } else {
                op.error(cp("não exportada"));
                ++failed;
            }
        } else if (calc_one(p, op, hooks, cpf)) {
            op.set_prefix("CPF " + cpf);
            op.message("calculado e gravado");
        } else {
            ++failed;
        }
    } catch (const std::exception& e) {
        // A table that failed under this client (damaged, unreadable): reported, the next goes on.
        op.error(e.what());
        p.access.FECHA_TODO();
        p.access.close(9);
        ++failed;
    }
    p.access.close_all();
    std::fprintf(stderr, "%zu declarações, %d com erro\n", cpfs.size(), failed);
    return failed == 0 ? 0 : 1;
}

}  // namespace tarvo
