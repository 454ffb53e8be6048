#include "shell/folder_list.h"

#include "core/cp850.h"
#include "core/text.h"
#include "core/year.h"
#include "declarations/folder_transfer.h"
#include "entry/list_engine.h"
#include "model/declaration.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/folder_switch.h"
#include "shell/program.h"
#include "shell/settings_io.h"
#include "shell/startup.h"
#include "store/table.h"
#include "ui/get.h"
#include "ui/keys.h"
#include "ui/state.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

using store::Table;

constexpr int kFolderList = 50;
constexpr std::size_t kNameWidth = 80;  // DIRETOR

std::string current_folder(const Program& p) { return strip_trailing_slash(trim(p.config.ROTADOANO)); }

std::string name_of(const Value& v) { return strip_trailing_slash(trim(v.text())); }

// Whether another record of the list (not `recno`) holds the folder.
bool listed_elsewhere(Table& list, const std::string& folder, std::uint32_t recno) {
    const std::uint32_t keep = list.recno();
    bool found = false;
    for (list.go_top(); !list.eof() && !found; list.skip())
        found = list.recno() != recno && name_of(list.get("DIRETOR")) == folder;
    list.go_to(keep);
    return found;
}

// The folder name typed in the list: checked, created when the operator agrees.
bool check_folder_name(Program& p, ListEditor& ed, Value& v) {
    Table& list = ed.table();
    const Table* row = ed.record();
    const std::uint32_t recno = row ? row->recno() : 0;
    if (row && trim(list.get("SELEC").text()) == "S" && name_of(list.get("DIRETOR")) != name_of(v)) {
        error_box(p, {cp("A pasta em uso não pode ser alterada."), "Escolha antes outra pasta (S na coluna Atual)."});
        return false;
    }
    std::string problem;
    const std::string folder = folder_entry(v.text(), &problem);
    if (folder.empty()) {
        error_box(p, {problem});
        return false;
    }
    if (listed_elsewhere(list, folder, recno)) {
        error_box(p, {cp("Essa pasta já está na lista.")});
        return false;
    }
    if (!folder_exists(folder) && !offer_new_folder(p, folder)) return false;
    v = Value(pad_right(folder, kNameWidth));
    return true;
}

// "S" in the column "Atual": that folder becomes the data folder.
bool check_choice(Program& p, ListEditor& ed, Value& v, bool& changed) {
    const std::string answer = UPPER(trim(v.text()));
    const Table* row = ed.record();
    Table& list = ed.table();
    if (!row || name_of(list.get("DIRETOR")).empty()) {
        error_box(p, {"Informe antes a pasta."});
        return false;
    }
    const bool in_use = trim(list.get("SELEC").text()) == "S";
    if (answer != "S" && answer != "N") {
        error_box(p, {cp("Digite S para usar essa pasta.")});
        return false;
    }
    if (answer == "N") {
        if (!in_use) return true;
        error_box(p, {cp("Para mudar de pasta digite S na pasta desejada.")});
        return false;
    }
    if (in_use) return true;
    const std::string folder = name_of(list.get("DIRETOR"));
    if (!TROCASIM(p, 1, folder)) return false;
    changed = true;
    v = Value(std::string("S"));
    return true;
}

bool remove_folder(Program& p, ListEditor& ed) {
    Table& list = ed.table();
    if (trim(list.get("SELEC").text()) == "S") {
        error_box(p, {cp("A pasta em uso não pode ser retirada da lista.")});
        return false;
    }
    const std::string folder = name_of(list.get("DIRETOR"));
    if (!ask_yes_no(p, {"Retira a pasta " + folder + " da lista?", cp("Os arquivos da pasta não são apagados.")}))
        return false;
    ed.delete_row();
    return true;
}

}  // namespace

bool offer_new_folder(Program& p, const std::string& folder) {
    if (!ask_yes_no(p, {"Pasta nova para  TARVO20" + std::string(year::CANOATUAL) + "?", "Cria a nova pasta?"}))
        return false;
    if (create_folders(folder)) return true;
    error_box(p, {"Problemas ao criar a pasta " + folder});
    return false;
}

bool ask_folder_pair(Program& p, const std::string& title, std::string& origin, std::string& destination,
                     bool refuse_same) {
    if (!p.ui) return false;
    const std::vector<std::string> folders = folder_list(p);
    p.ui->input.push_key(keys::kF1, [&p, folders](int) {
        if (!p.ui->active_get || folders.empty()) return;
        const int k = pick_list(p, cp("Nome dos diretórios"), folders);
        if (k > 0) p.ui->active_get->set_buffer_value(Value(pad_right(folders[std::size_t(k - 1)], 76)));
    });
    Value from(pad_right(origin, 76)), to(pad_right(destination, 76));
    bool accepted = false;
    for (;;) {
        if (!entry_dialog(p, title, {{"Drive e a Pasta Origem   ", &from, "@S50", ""},
                                     {"Drive e a Pasta Destino  ", &to, "@S50", ""}}))
            break;
        origin = strip_trailing_slash(trim(from.text()));
        destination = strip_trailing_slash(trim(to.text()));
        if (refuse_same && declarations::same_folder(origin, destination)) {
            error_box(p, {cp("ATENÇÃO! As Pastas não podem ser iguais")});
        } else if (origin.empty() || !folder_exists(origin)) {
            error_box(p, {"Pasta de  origem " + origin + " inexistente !!"});
        } else if (destination.empty()) {
            error_box(p, {cp("Informe a pasta de destino.")});
        } else if (folder_exists(destination) || offer_new_folder(p, destination)) {
            accepted = true;
            break;
        }
    }
    p.ui->input.pop_key(keys::kF1);
    return accepted;
}

std::string folder_entry(const std::string& typed, std::string* problem) {
    const std::string folder = strip_trailing_slash(trim(typed));
    std::string why;
    if (folder.empty()) why = cp("Informe a pasta.");
    else if (folder[0] != '/') why = cp("Informe a pasta a partir da raiz (começando com /).");
    else if (folder.size() > kNameWidth) why = cp("O nome da pasta passa de 80 caracteres.");
    if (problem) *problem = why;
    return why.empty() ? folder : std::string();
}

int drop_missing_folders(Program& p) {
    Table& list = p.access.area(kFolderList);
    if (!list.is_open()) return 0;
    const std::string in_use = current_folder(p);
    int dropped = 0;
    for (list.go_top(); !list.eof(); list.skip()) {
        const std::string folder = name_of(list.get("DIRETOR"));
        if (folder == in_use || folder_exists(folder) || !p.access.REC_LOCK(list, 0)) continue;
        list.delete_record();
        list.unlock();
        ++dropped;
    }
    return dropped;
}

bool edit_folder_list(Program& p) {
    if (!p.ui || !p.access.ABERTURA(kFolderList)) return false;
    Table& list = p.access.area(kFolderList);
    if (!list.is_open()) return false;
    bool changed = false;
    ListDef def;
    def.other = &list;
    def.window = {3, 1, 21, 78, 6, "Pastas"};
    def.hint = "Ins=Nova pasta  Enter=Altera  Del=Retira  S em Atual=Usa a pasta  Esc=Sai";
    def.calculator = false;
    def.redraw_all = true;  // choosing a folder changes the marks of the others
    def.columns = list_columns({{"Pasta", "DIRETOR", "@S66"}, {"Atual", "SELEC", "!"}});
    find_column(def.columns, "DIRETOR")->check = [&p](ListEditor& ed, Value& v) { return check_folder_name(p, ed, v); };
    find_column(def.columns, "SELEC")->check = [&p, &changed](ListEditor& ed, Value& v) { return check_choice(p, ed, v, changed); };
    def.ULT_POS = 1;  // Enter after a name goes on to the next row; "Atual" is reached with Right
    def.defaults = [](ListEditor&, Table& t) { t.put("SELEC", Value(std::string("N"))); };
    def.remove = [&p](ListEditor& ed) { return remove_folder(p, ed); };
    Declaration none(p.access);
    ListEnv env(*p.ui, none);
    MOSTRA(env, def);
    return changed;
}

}  // namespace tarvo
