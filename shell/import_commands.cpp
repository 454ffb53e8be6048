// Main-menu commands 17 (the import window) and 32 (the item lists written as files).
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "import/item_lists.h"
#include "import/window.h"
#include "shell/commands.h"
#include "shell/environment.h"
#include "shell/folder_list.h"
#include "shell/folder_switch.h"
#include "shell/program.h"
#include "shell/sending.h"
#include "shell/settings_io.h"
#include "ui/prompts.h"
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
