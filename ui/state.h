// Program-wide settings of the screen that other parts of the program read and write:
// the terminal's colours (filled by the shell from the colour table), the cascading
// window positions of the forms, and the public results of the pick menus and of MENS.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tarvo {

struct UiState {
    // Colour attributes (0-255).
    int COR_TEL1 = 30, COR_TEL2 = 31, COR_TEL3 = 63, COR_MENS = 112, COR_PEGA = 15,
        COR_HELP = 112, COR_FERID = 28, COR_ESCOL = 79, COR_ENCHE = 31;
    // Colour strings.
    std::string COR_1_CLI = "GR+/B", COR_2_CLI = "W+/B", COR_INI = "W+/B", COR_SAY = "N/W+",
                COR_GET = "W/N", COR_CLI_HE = "N/W", COR_ESC_CL = "W/R+", COR_ENCH_C = "W+/B";

    // Top-left corners of nested form windows, indexes 1..20 (index 0 unused).
    std::array<int, 21> ALJ{}, ACJ{}, ALJA{}, ACJA{}, ALJB{}, ACJB{};
    int NT = 1, NTA = 1, NTB = 1;

    // Size of the last MENS window.
    int TAM_OLD = 0, NL_OLD = 0, CONT_OLD = 0;

    // Pick menus: current line of ESC_OPCAO, its last result, ESC_ITEM's last item, the
    // option letters and the help line of each option (MENSMENU[i - 1] for option i).
    int POSVER = 0, ULTPOS = 0, ULTESC = 0;
    std::string OPCOES;
    std::vector<std::string> MENSMENU;

    // Title of MENS dialogs: "TARVO20" + year + " - Zorva Informatica".
    std::string mens_title = "TARVO2021 - Zorva Informatica";

    // Insert mode of the entry fields (Ins toggles it).
    bool insert_mode = false;

    // A field of a declaration's form typed to its full length goes on to the next field by
    // itself; otherwise (the default) it waits for Enter, so that the operator's next Enter
    // cannot pass over the following field. Set per terminal by TARVO_AVANCA=S.
    bool auto_advance = false;

};

}  // namespace tarvo
