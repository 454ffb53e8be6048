// Start-up, program settings and the orderly end.
#pragma once

#include <string>

namespace tarvo {

struct Program;

// The whole run: start-up, the main menu loop, the end. Returns the exit status.
int MAIN(Program& p);

// Start-up steps, each usable on its own (tests, batch runs).
bool start_program(Program& p);        // everything before the main menu; false: the program ends
std::string INICIOSIS(Program& p);     // terminal and installation folder; returns NUSU
bool CONFIGURA(Program& p);            // the terminal's configuration record
void CRIACOR(Program& p);              // the terminal's colours
void draw_background(Program& p);      // the main background under every window, in the colours
void GRAVACOR(Program& p);             // writes the colours back
bool CRIA_SEQ(Program& p);             // the terminal's printer record
bool read_parameters(Program& p);      // the installation parameters, quota dates moved once
bool open_folder_list(Program& p);     // the folder list, held for the whole run
bool VER_ATUAZ(Program& p, int n);     // table n of the data folder has the old layout
bool CORRECAO(Program& p, int mode);   // layout upgrade of the data folder's tables 1, 9, 16
bool CORRIGE(Program& p, const std::string& nn);
bool TROCASIM(Program& p, int mode, const std::string& folder = {});
void INTER(Program& p, int mode);      // the update check
void load_reminders(Program& p);
void show_due_reminders(Program& p);
void backup_reminder(Program& p);
bool ROTSAIDA(Program& p, int command);  // true: the program ends
void FIMSISTEMA(Program& p);

}  // namespace tarvo
