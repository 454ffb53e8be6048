// The main menu's commands, by group: the program's settings, the office tables, the
// print selection and runs. MENUSELECT (dispatcher.cpp) runs them by number.
#pragma once

#include <string>

#include "core/date.h"

namespace tarvo {

struct Program;
namespace utilities {
struct MergeSettings;
struct PortalSettings;
struct ClientPortalData;
}

// The status note of a command not available in this version.
inline constexpr const char* kNotYet = "Comando ainda não disponível nesta versão";

// Settings (settings_commands.cpp).
void folders_command(Program& p);                     // 15: the folder list
void upgrade_all_folders(Program& p);                 // 19: every folder brought to the current layout
void work_folder_command(Program& p);                 // 21: the work folder of the auxiliary files
void colour_command(Program& p, int choice);          // 23: the colour of one part of the screen
void fees_command(Program& p);                        // 25: what to charge
void saving_mode(Program& p, int choice);             // 26: the automatic save
void update_check_command(Program& p);                // 35: the version check at the start
void screen_adjustments(Program& p, int choice);      // 36: the menu layout, where a closed declaration goes
void contact_flag(Program& p, int choice);            // 38: send mobile and e-mail, for every client
void postal_code_option(Program& p);                  // 40/1: the postal-code search of this session
void lines_per_sheet(Program& p);                     // 54: lines per printed sheet
void sending_options(Program& p, int command, int choice);  // 64, 65, 66: sending at a declaration's end
void filing_program_folder_command(Program& p);       // 67: the filing program's folder
void backup_disk_command(Program& p, int command);    // 72, 75: every folder archived onto an external disk, and back
void transfer_command(Program& p, int choice);         // 22: declarations transferred between data folders
void folder_copy_command(Program& p, int command, int choice, int sub);  // 71, 74: plain copies of folders or of the filing program's files, and back
void backup_folder_command(Program& p, int command, int choice);  // 73, 76: one folder (this program's or the filing program's) archived, or restored
void processor_command(Program& p);                   // 77: the compressor's processor

// Tables (table_commands.cpp).
void selic_register(Program& p);                      // 28/1: a month's SELIC rate
void selic_last_12(Program& p);                       // 28/2: the last twelve rates
void reindex_command(Program& p);                     // 29: the indexes of every folder rebuilt
void remove_cent_placeholders(Program& p);            // 37: one-centavo placeholders of the income lines
void auxiliary_tables(Program& p, int choice);        // 39: the auxiliary tables' maintenance
void fill_city_codes(Program& p);                     // 40/2: municipality codes of the assets

// Imports and exports (import_commands.cpp).
void import_command(Program& p);                               // 17: the import window
void history_command(Program& p, int choice);                  // 20: the earlier years read (0-5) or listed (6)
void export_lists_command(Program& p, int kind, int form);     // 32: the item lists written as files

// Whole declarations (operation_commands.cpp).
void entries_command(Program& p);                     // 12: the account-coded entries of a client
void delete_command(Program& p, int kind, int mode);  // 16: delete (1), only the rural activity (2), recover (3)
void status_command(Program& p, int choice);          // 27: a client's status, the status codes, the locking status
void cpf_change_command(Program& p);                  // 30: a client's CPF changed in all of its data
void part_copy_command(Program& p, int part);         // 31: a part of a declaration copied to another client

// The agenda (agenda_command.cpp).
void AGENDE(Program& p);                                    // 14: the operator's agenda and calendar
void MARCAEVENTO(Program& p, int group, int item);          // one of the agenda's menu items
void NIVER_MES(Program& p, int month, int year);            // the month's birthdays of the clients added

// The online services in a browser (portal_commands.cpp).
void portal_command(Program& p, int command);  // 9: the authority's e-CAC; 10: the social-security statement
// The e-CAC of one client of the register as command 9 opens it (the status list's Ctrl+Enter).
bool ecac_command(Program& p, const std::string& cpf);
// The office form's Ctrl+Enter with the form's values: 1 the e-CAC, 2 the social-security
// statement.
bool form_portal_command(Program& p, int what, const utilities::ClientPortalData& client);
// The refund-state page for a client of the list of refunds corrected.
bool refund_state_command(Program& p, const std::string& cpf, Date birth, double refund);
utilities::PortalSettings portal_settings();   // the services' hosts and the browser's driver

// Printing (print_commands.cpp).
void print_selection(Program& p, int command, int choice);  // 41-44, 46-48: what and how to print
void print_command(Program& p, int command);                // 45, 51, 52: printer, print run, print file
void boleto_command(Program& p, int option);                // 33: the fee boletos and their remittance file
void email_command(Program& p, int option);                 // 34: e-mail to a client (settings, prepare, send)
void letters_command(Program& p);                           // 53: the letters editor
utilities::MergeSettings merge_settings(const Program& p);  // the office's values a letter's merge reads

}  // namespace tarvo
