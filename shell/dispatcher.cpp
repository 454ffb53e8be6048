#include "shell/dispatcher.h"

#include "core/cp850.h"
#include "core/numbers.h"
#include "shell/commands.h"
#include "shell/declaration_hooks.h"
#include "shell/dialogs.h"
#include "shell/program.h"
#include "shell/sending.h"
#include "shell/startup.h"

namespace tarvo {

bool command_available(int command, int choice) {
    // This program's data (1) or the filing program's files (2).
    if ((command == 71 || command == 73 || command == 74 || command == 76) && (choice == 1 || choice == 2)) return true;
    switch (command) {
        case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 25: case 26: case 27: case 28: case 29: case 30: case 31: case 32: case 33: case 34: case 35: case 36:
        case 37: case 38: case 39: case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 51:
        case 52: case 53: case 54: case 61: case 62: case 63: case 64: case 65: case 66: case 67: case 68: case 72: case 75:
        case 77: case 91:
            return true;
        default:
            return false;
    }
}

bool AVISOSRF(Program& p) {
    if (p.LOCIRPF().empty()) {
        error_box(p, {"Preencha abaixo em Pasta do IRPF a pasta do programa da receita"});
        return false;
    }
    info_box(p, {cp("Evite enviar declarações para a Receita com o IRPF sendo"),
                 cp("usado. Ele aberto poderá causar problemas com os dados.")});
    return true;
}

void MENUSELECT(Program& p, int command, int choice, int sub) {
    p.OPCAO_1 = p.OMENUITEM = command;
    const int first_digit = int(VAL(STR(command, 2).substr(0, 1)));
    p.NPOSMENU = first_digit > 2 ? first_digit - 1 : first_digit;
    if (p.LESTOUNADECL) return;
    p.last_command = command;
    if (!command_available(command, choice)) {
        status_note(p, cp(kNotYet));
        return;
    }
    switch (command) {
        case 9: case 10: portal_command(p, command); break;
        case 11: case 13: run_client_selection(p, command); break;
        case 12: entries_command(p); break;
        case 14: AGENDE(p); break;
        case 15: folders_command(p); break;
        case 16: delete_command(p, choice, sub); break;
        case 17: import_command(p); break;
        case 18: case 91: ROTSAIDA(p, command); break;
        case 19: upgrade_all_folders(p); break;
        case 20: history_command(p, choice); break;
        case 21: work_folder_command(p); break;
        case 22: transfer_command(p, choice); break;
        case 23: colour_command(p, choice); break;
        case 25: fees_command(p); break;
        case 26: saving_mode(p, choice); break;
        case 27: status_command(p, choice); break;
        case 30: cpf_change_command(p); break;
        case 31: part_copy_command(p, choice); break;
        case 28: choice == 1 ? selic_register(p) : selic_last_12(p); break;
        case 29: reindex_command(p); break;
        case 32: export_lists_command(p, choice, sub); break;
        case 33: boleto_command(p, choice); break;
        case 34: email_command(p, choice); break;
        case 35: update_check_command(p); break;
        case 36: screen_adjustments(p, choice); break;
        case 37: remove_cent_placeholders(p); break;
        case 38: contact_flag(p, choice); break;
        case 39: auxiliary_tables(p, choice); break;
        case 40: choice == 1 ? postal_code_option(p) : fill_city_codes(p); break;
        case 41: case 42: case 43: case 44: case 46: case 47: case 48: print_selection(p, command, choice); break;
        case 45: case 51: case 52: print_command(p, command); break;
        case 53: letters_command(p); break;
        case 54: lines_per_sheet(p); break;
        case 61:
            if (AVISOSRF(p)) run_client_selection(p, command);
            break;
        case 62: case 63:
            if (AVISOSRF(p)) send_clients(p, command);
            break;
        case 64: case 65: case 66: sending_options(p, command, choice); break;
        case 67: filing_program_folder_command(p); break;
        case 68: rebuild_filing_index(p); break;
        case 72: case 75: backup_disk_command(p, command); break;
        case 73: case 76: backup_folder_command(p, command, choice); break;
        case 71: case 74: folder_copy_command(p, command, choice, sub); break;
        case 77: processor_command(p); break;
        default: break;
    }
}

}  // namespace tarvo
