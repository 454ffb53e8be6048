#include "shell/folder_switch.h"

#include <unistd.h>

#include <chrono>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/text.h"
#include "core/year.h"
#include "declarations/held_work.h"
#include "declarations/journal.h"
#include "shell/colours.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/folder_list.h"
#include "shell/program.h"
#include "shell/settings_io.h"
#include "store/catalogue.h"
#include "store/file.h"
#include "store/table.h"

namespace tarvo {

using store::Table;

bool open_folder_list(Program& p) {
    p.access.close_all();
    const store::TableDef* diret = store::find_table(50);
    const std::string path = p.access.path_of(*diret);
    // The exclusive hold of this list is what keeps two copies off one terminal number.
    if (!store::find_file(path + ".DBF").empty()) {
        bool free = false;
        for (int attempt = 0; attempt < 10 && !free; ++attempt) {
            Table probe;
            free = probe.open(store::find_file(path + ".DBF"), store::OpenMode::Exclusive) != store::OpenStatus::Busy;
            if (!free && attempt < 9) clock().sleep(std::chrono::milliseconds(1000));
        }
        if (!free) {
            error_box(p, {"O programa TARVO20" + std::string(year::CANOATUAL) + " no terminal " + p.NUSU + cp(" está em uso")});
            clear_screen(p);
            return false;
        }
    }
    if (!p.access.ABERTURA(50)) return false;
    Table& list = p.access.area(50);
    drop_missing_folders(p);
    p.access.close(50);
    // The reference tables (created when possible, indexes built) and the agenda of the
    // reminders; a table that fails was named, and its commands say so when used.
    (void)p.access.ABERTURA(0);
    (void)p.access.ABERTURA(72);
    p.access.close(72);
    if (!p.access.ABERTURA(50)) return false;
    list.go_top();
    if (list.eof()) add_folder(p, p.ROTADEF, true);
    const std::string current = folder_key(p.config.ROTADOANO);
    if (!find_folder(p, current)) {
        add_folder(p, current, true);
    } else if (trim(list.get("SELEC").text()) != "S") {
        (void)TROCASIM(p, 0, current);  // a failure was shown; the folder stays the current one
    }
    return true;
}

bool TROCASIM(Program& p, int mode, const std::string& folder_in) {
    Table& list = p.access.area(50);
    if (!list.is_open()) return false;
    std::string folder = folder_key(folder_in);
    if (mode == 1) {
        if (folder.empty()) return false;
        if (folder.size() > 80) {
            // The folder lists and the configuration keep 80 characters: a longer name would be cut.
            error_box(p, {cp("O nome da pasta passa de 80 caracteres:"), substr(folder, 1, 76)});
            return false;
        }
        if (!folder_exists(folder) && !offer_new_folder(p, folder)) return false;
    }
    mark_folder(p, folder);
    if (mode == 1) {
        p.config.ROTADOANO = folder;
        p.access.settings.data_folder = folder;
        declarations::complete_pending_saves(p.access);
        declarations::drop_stale_mark(p.access);
        if (chdir(folder.c_str()) != 0) status_note(p, "Pasta " + folder + cp(" inacessível"));
        (void)write_config(p, {"ROTADOANO"});  // a failure was shown; the folder holds for this run
        show_data_folder(p);
    }
    return true;
}

}  // namespace tarvo
