// What to print, on which sheet, which pages and whose declarations: the four choices
// kept per terminal, their lists and the labels the "Seleção" menu shows.
#pragma once

#include <string>
#include <vector>

namespace tarvo {

struct PrintSelection {
    int QUEIMP = 1;  // what (1..16, ALISTIMP)
    int QUEMOD = 1;  // kind of sheet
    int QUEPAG = 1;  // which pages
    int QUECON = 1;  // whose declarations (1..5)
    int NRO_VIAS = 1;
    std::string MOSIMP = "S", MOSTEL = "S", MOSCPF;
    std::string ITEM1, ITEM2, ITEM3, ITEM4, ITEM5, ITEM6A, ITEM6B, ITEM6C, ITEM7;

    // Keeps the choices consistent with each other and rebuilds the labels (MONTA_ITENS).
    void MONTA_ITENS();
    // A choice of the "Seleção" menu: 41 what, 42 sheet, 43 pages, 44 whose (SELITEMIMP).
    void choose(int command, int choice);
    std::string CVIAS() const { return std::to_string(NRO_VIAS); }
    // The lines of "Mostra a Selecao" (MOS_CONFIMP), given the printer's name.
    std::vector<std::string> summary(const std::string& printer) const;
};

// The fixed lists, CP850.
const std::vector<std::string>& ALISTIMP();
const std::vector<std::string>& NOMEPAGR();
const std::vector<std::string>& NOMEPRUR();
const std::vector<std::string>& NOMECON();
const std::vector<std::string>& MODO1OP();
const std::vector<std::string>& MODOETI();
const std::vector<std::string>& MODETID();
extern const int AQUEIT2[16];
extern const int AQUEIT3[16];

}  // namespace tarvo
