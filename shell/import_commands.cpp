// Main-menu commands 17 (the import window), 20 (the clients' earlier years read from the
// filing program's transmitted declarations) and 32 (the item lists written as files).
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "import/history.h"
#include "import/receipt.h"
#include "import/item_lists.h"
#include "import/window.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/folder_list.h"
#include "shell/folder_switch.h"
#include "shell/program.h"
#include "shell/sending.h"
#include "shell/settings_io.h"
#include "ui/prompts.h"
#include "ui/windows.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

// The import window's hold on the program: its settings, folder list and data folder.
class ProgramImportHost : public import::ImportHost {
public:
    explicit ProgramImportHost(Program& p) : p_(p) {}
    Ui& ui() override { return *p_.ui; }
    store::Access& access() override { return p_.access; }
    std::vector<std::string> folders() override {
        (void)p_.access.ABERTURA(50);  // closed with the tables of an import; a failure was named
        return folder_list(p_);
    }
    std::string setting(const std::string& field) override {
        const std::string* f = folder_setting(field);
        return f ? trim(*f) : std::string();
    }
    void keep_settings(const std::vector<std::pair<std::string, std::string>>& fields) override {
        for (const auto& [field, folder] : fields) {
            std::string* f = folder_setting(field);
            // The data folder was made current (and kept) as the program keeps it.
            if (f && !(field == "ROTADOANO" && strip_trailing_slash(trim(*f)) == strip_trailing_slash(folder))) *f = folder;
        }
        (void)write_config(p_, {"ROTAANTER", "ROTAREANT", "DIRPROV", "DIRINST", "ROTADOANO"});
    }
    std::string saved_declarations_folder() override {
        return home_folder() + "/ProgramasRFB/IRPF" + std::to_string(year::NANOANTER) + "/gravadas";
    }
    bool create_folder(const std::string& folder) override { return create_folders(folder); }
    bool use_data_folder(const std::string& folder) override {
        if (strip_trailing_slash(folder) == strip_trailing_slash(p_.access.settings.data_folder)) return true;
        return TROCASIM(p_, 1, folder);
    }
    void AJUST_DIR(const std::string& folder) override {
        // Kept as typed: folder names differ by case here.
        const std::string f = strip_trailing_slash(folder);
        if (p_.access.ABERTURA(50) && !find_folder(p_, f)) mark_folder(p_, f);
    }

private:
    std::string* folder_setting(const std::string& field) {
        if (field == "ROTAANTER") return &p_.config.ROTAANTER;
        if (field == "ROTAREANT") return &p_.config.ROTAREANT;
        if (field == "DIRPROV") return &p_.config.DIRPROV;
        if (field == "DIRINST") return &p_.config.DIRINST;
        if (field == "ROTADOANO") return &p_.config.ROTADOANO;
        return nullptr;
    }
    Program& p_;
};

}  // namespace

void import_command(Program& p) {
    if (!p.ui) return;
    p.access.close(9);
    ProgramImportHost host(p);
    import::CONVERT(host);
    p.access.close_all();
    p.access.settings.APELIDO.clear();
}

void history_command(Program& p, int choice) {
    if (choice == 6) {
        if (p.ui && !import::edit_history_list(*p.ui, p.access)) error_box(p, {cp("Não foi possível abrir a tabela dos históricos.")});
        return;
    }
    const std::string rotajava = trim(p.config.ROTAJAVA);
    if (rotajava.empty()) {
        error_box(p, {"Preencha abaixo em Pasta do IRPF a pasta do programa da receita"});
        return;
    }
    std::vector<int> years;
    for (int n = choice == 5 ? 0 : choice; n <= (choice == 5 ? 4 : choice); ++n) years.push_back(year::NANOANTER - n);
    (void)p.access.ABERTURA(50);
    const std::vector<std::string> registered = import::registered_clients(p.access, folder_list(p));
    p.access.close(50);
    std::vector<std::string> report;
    for (const int exercise : years) {
        const std::string folder = import::transmitted_folder_of(rotajava, exercise);
        if (folder.empty()) {
            error_box(p, {"Na pasta " + rotajava + cp(" não existe nenhuma declaração transmitida!"),
                          cp("Confira a pasta local do programa da Receita!")});
            return;
        }
        import::Counts shown;
        if (p.ui) {
            DEFINEJAN(*p.ui, import::kCountsWindow, 0x1F, 0x1E, 0x1F, 8, 25, 15, 55, 2);
            ABREJAN(*p.ui, import::kCountsWindow);
        }
        const import::HistoryCounts c = import::BUSCAESTA(p.access, registered, folder, exercise, [&](const import::HistoryCounts& h) {
            shown.total = h.files;
            shown.done = h.stored;
            shown.refused = h.refused + h.unregistered + h.hidden;
            if (p.ui) import::MOSTRA_CONTAGEM(*p.ui, shown);
        });
        if (p.ui) FECHAJAN(*p.ui, import::kCountsWindow);
        const std::string year = std::to_string(exercise);
        if (c.files == 0) report.push_back(cp("Programa ") + year + cp(": nenhuma declaração transmitida em ") + folder);
        else if (c.abandoned) report.push_back(cp("Programa ") + year + cp(": busca abandonada, nada foi gravado"));
        else
            report.push_back(cp("Programa ") + year + ": " + std::to_string(c.stored) + cp(" gravado(s), ") + std::to_string(c.unregistered) +
                             cp(" sem cadastro nas pastas, ") + std::to_string(c.refused) + cp(" recusado(s)"));
        if (c.abandoned) break;
    }
    p.access.close_all();
    info_box(p, report, cp("Históricos Anteriores"));
}

void export_lists_command(Program& p, int kind, int form) {
    if (!p.ui) return;
    mark_clients(p, cp("Selecione os contribuintes cujos dados serão exportados."));
    const std::vector<std::string> cpfs = marked_clients(p);
    if (cpfs.empty()) {
        p.op.message(cp("Nenhum contribuinte foi marcado para a exportação."));
        return;
    }
    Value folder(pad_right(p.access.settings.work_folder, 80));
    if (!entry_dialog(*p.ui, cp("Exporta Arquivo"), {{"Pasta onde gravar os arquivos", &folder, "@S60", cp("Informe a pasta de destino")}}))
        return;
    const std::string target = strip_trailing_slash(trim(folder.text()));
    if (!folder_exists(target) && !offer_new_folder(p, target)) return;
    std::vector<std::string> files;
    const bool done = import::EXPORTA(p.access, kind, form, cpfs, target, files);
    p.access.close_all();
    if (done) p.op.message("Gravados " + trim(STR(double(files.size()), 5)) + " arquivo(s) em " + target);
}

}  // namespace tarvo
