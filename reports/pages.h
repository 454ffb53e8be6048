// The printed declaration: the page dispatcher FOLHA and the pages it prints for the
// current client from the declaration built for printing (its records, the working
// copies of its lists and the computed values).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "reports/print_file.h"

namespace tarvo {
class Declaration;
namespace store {
class Access;
class Table;
}
}  // namespace tarvo

namespace tarvo::reports {

// The status line of the run the pages are printed in (what is being printed).
class PageStatus {
public:
    virtual ~PageStatus() = default;
    virtual void status(std::string_view text) = 0;
};

// What the pages need besides the declaration: the print file, the line they are on, the
// run's options and the separator lines.
struct PageContext {
    PrintFile* out = nullptr;
    Declaration* d = nullptr;
    store::Access* install = nullptr;  // the installation's tables (countries, status texts)

    int QLIN = 0;          // the line on the page where the next text goes
    int NROLINHAS = 60;    // lines per page
    bool nao_dos = true;   // NOMEIMP is "NAO DOS" (separator lengths)
    std::string LIN_DIV1, LIN_DIV2, LIN_DIV3;
    std::string STRING0 = std::string(1, kNormal);
    std::string STRING1 = std::string(1, kCondensed);

    int QUEIMP = 1;        // report (1 "modo Receita", 2 "modo ZORVA", 9 notes ...)
    int QUEPAG = 1;        // page choice
    std::string IMPTUDO = "N";  // report 2: print legal-entity lines without values
    std::string CSOPAG = "S";   // page choice 7: "S" exempt, exclusive and payments; "N" payments by code
                                // page choice 8: "1" all assets, "2" by code, "3" pending
    int NDESINI = 1, NDESFIM = 99;  // code range of page choices 7 and 8
    std::string NOQUE = "3";  // page 17: "1" income, "2" expenses, "3" both
    int NQUENOTA = 1;
    std::string CNOMEUSU;  // page 16: the operator whose periods are listed (blank: all)
    // The cash books: the months printed, a page per month, the balance brought forward, the
    // summary of the months.
    int MES_INIC = 1, MES_FINAL = 12;
    std::string AVANCA_PAG = "S", CALC_SALD = "N", IMPR_RESU = "N";      // page 9: 1 all, 2 warnings, 3 notes, 4 notes with a mark
    bool LIMPBAL = true;   // print the balance
    bool CAN_IMP = false;  // the run was abandoned
    std::string terminal = "00";
    Date today;
    std::string now;       // "hh:mm:ss"
    PageStatus* status = nullptr;  // the status line (what is printed); may be none

    // Running subtotals of the asset and debt lists (for the continued headings).
    double subtotal[3] = {0, 0, 0};
    // Names of the dependants and alimony recipients in list order (for the payments).
    std::vector<std::string> dependant_names;

    // Writes at (QLIN, col).
    void at(int col, std::string_view text) { out->at(QLIN, col, text); }
    // The separators for the output: "-" lines of 80/135/105 for "NAO DOS", else 79/132/105.
    void set_separators();
};

// FOLHA(page): one page number of the current report for the current client.
void FOLHA(PageContext& c, int page);

// The declaration pages and their parts.
void PAGINA1(PageContext& c);
void PAGINA2(PageContext& c);
void PAGINA3(PageContext& c);
void PAGINA4(PageContext& c);
void PAGINA5(PageContext& c);
// CABEC_PAG(kind): a new page with the page header; kinds 1-7 add the column headings of a
// continued list.
void CABEC_PAG(PageContext& c, int kind);
// PULA_PAG(n): a new page with the header when fewer than n lines remain.
bool PULA_PAG(PageContext& c, int n);
void IDENTIFICA(PageContext& c);
void LISTA_DEPEN(PageContext& c);
void TRIBUPJ(PageContext& c, int kind);
void QUADRO2(PageContext& c);
void REL_PAGAMENTO(PageContext& c, int first, int last);
void RASCBENS(PageContext& c);
void RASCDIV(PageContext& c);
void MOSBALAN(PageContext& c);
// Page 9: warnings and personal notes (ANOTE_ESP). `choice` 0 is the step of the full
// declaration: nothing without warnings or notes. Answers whether anything was printed.
bool ANOTE_ESP(PageContext& c, int choice);

// Page 6 (IMPGANHO): the capital-gain statement of every sale, for report 6 only.
void IMPGANHO(PageContext& c);
// The statement of the sale on the current record of the gains (table 7), on a new page.
void gain_statement(PageContext& c, store::Table& gain);
// The full declaration's statements: the sales of real property, movable assets and holdings.
void full_gain_statements(PageContext& c);
// Page 7 (GRV_IMP): the variable-income grids of the titular and the dependants. `choice` 0 is
// the step of the full declaration: nothing without variable income. Answers whether anything
// was printed.
bool GRV_IMP(PageContext& c, int choice);
// Page 12 (FAZ_COMPROV): the client's income statements in the statement table, one sheet
// each; the table's absence is said on the page. Answers whether a statement was printed.
bool FAZ_COMPROV(PageContext& c);
// The rural pages of one location ('S' Brazil, 'N' abroad).
void FAZ_RURAL1(PageContext& c, char location);
void FAZ_RURAL2(PageContext& c, char location);
// The rural pages of Brazil and, with the activity abroad, of abroad (nothing without a rural
// activity): the first page, the second or both.
void rural_pages(PageContext& c, bool first, bool second);

// Page 17: the income from individuals and the cash-book expenses of the titular and the
// dependants (NOQUE "1" income, "2" expenses, "3" both).
void income_from_individuals(PageContext& c);

// Page 10: the cash book of the months chosen, rural for report 4, ordinary for report 10.
void LIVRO_CAIXA(PageContext& c, int report);

// Page 16: the activity log of the client (CNOMEUSU: one operator's periods; blank: all).
void activity_report(PageContext& c);

// Page 18: the client's earlier years from the transmitted declarations (table ULTANOS).
void earlier_years(PageContext& c);

// Whether FOLHA prints `page` in this version (the other outputs come with their parts).
bool page_available(int page);

// Money with "@Ez 999,999,999.99" (blank when zero) and other shared formats.
std::string money(double value);
std::string money_short(double value);  // "@Ez 9999,999.99"
std::string cpf_mask(std::string_view cpf);
std::string cnpj_mask(std::string_view cnpj);

}  // namespace tarvo::reports
