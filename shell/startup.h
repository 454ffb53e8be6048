// Start-up (the terminal, the installation folder, the configuration, the parameters and
// the data folder), the main loop and the orderly end.
#pragma once

#include <string>

namespace tarvo {

struct Program;

// The whole run: start-up, the main menu loop, the end. Returns the exit status.
int MAIN(Program& p);

// Start-up steps, each usable on its own (tests, batch runs).
[[nodiscard]] bool start_program(Program& p);        // everything before the main menu; false: the program ends
std::string INICIOSIS(Program& p);     // terminal and installation folder; returns NUSU
[[nodiscard]] bool CONFIGURA(Program& p);            // the terminal's configuration record
[[nodiscard]] bool CRIA_SEQ(Program& p);             // the terminal's printer record
[[nodiscard]] bool read_parameters(Program& p);      // the installation parameters, quota dates moved once
bool ROTSAIDA(Program& p, int command);  // true: the program ends
// When this terminal holds unsaved work of a declaration that did not end properly (a
// crash): says so, naming the client and its folder, and offers to recover it now.
void offer_interrupted_declaration(Program& p);

// Thrown when the end of the program is confirmed from inside a command's own loop (Alt+T
// anywhere): that loop must not go on over the closed tables; MAIN catches it.
struct ProgramEnded {};

}  // namespace tarvo
