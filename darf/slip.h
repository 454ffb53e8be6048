// The printed DARF: the five text lines of each kind, the slip laid out on the three papers
// (a loose sheet with the drawn form, the continuous form and the pre-printed form, values
// only), its copies, the document name, and the batch's printed slips and result lines.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "darf/amounts.h"

namespace tarvo {
class Operator;
namespace reports {
class PrintFile;
}
}  // namespace tarvo

namespace tarvo::darf {

// QUEMOD: the paper.
enum Paper : int { FOLHA_AVULSA = 1, FORMULARIO_CONTINUO = 2, PRE_IMPRESSO = 3 };

struct SlipOptions {
    int QUEMOD = FOLHA_AVULSA;
    int NRO_VIAS = 1;  // copies asked; loose sheets and pre-printed forms print at least 2
    int NDESLOC = 0;   // vertical offset of the pre-printed forms, in lines
};

// PREENCHE: the slip's text lines 1-5 for the DARF's kind (35 characters at most each).
std::array<std::string, 5> PREENCHE(const Darf& d);

// The validity line's word ("ate" or "dia") and date.
struct Validity {
    std::string word;
    Date date;
};
Validity validity(const Darf& d);

// IMPRDARF: copy `copy` (1, 2, ...) of the DARF; `next` is the row where a copy that
// follows on the same sheet or form starts, kept from copy to copy.
void IMPRDARF(reports::PrintFile& out, const Darf& d, int copy, const SlipOptions& options, int& next);

// FAZ_DARF: every DARF with its copies; a principal of 0 prints nothing.
void FAZ_DARF(reports::PrintFile& out, const std::vector<Darf>& darfs, const SlipOptions& options);

// FAZONOME: the document name of a selection of DARFs of one kind ("Darf Quota 1 do IRPF2021
// - ANA SILVA", "Darf CLeao 03-2020 - ANA SILVA" ...).
std::string FAZONOME(const std::vector<Darf>& darfs);

// The batch's line of a DARF: "CPF;code;period;due date;principal;fine;interest;total".
std::string batch_line(const Darf& d);

// The batch's printed DARFs of a client in `folder`: the print file (loose sheets, two
// copies) and its PDF, named by the CPF and the name; nothing for a client without a DARF to
// print. False, with the message, when a file cannot be written.
bool print_batch(Operator& op, const Declaration& decl, const std::vector<Darf>& darfs, const std::string& folder);

}  // namespace tarvo::darf
