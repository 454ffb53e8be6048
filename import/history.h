// The clients' earlier years (table ULTANOS, BUSCAESTA): the declarations the filing program
// transmitted in an earlier exercise, one summary record per client and year, read from the
// declaration files ("*.DEC") the program of that exercise keeps in its "TRANSMITIDAS" folder.
//
// Each file is read and checked as the conversion reads it (every record's control number,
// the identification "16" after the header, the closing "T9", the exercise asked for), and a
// rectifying declaration hides the original of its CPF. The summary comes from the header
// (the base year), the identification (the name, the model, the automatic debit), the model's
// totals record ("18" simplified, "20" complete, counted by the closing record) and the
// payments ("26"). Clients registered in no folder of the folder list are passed over and
// counted. Reading a year again replaces that year's records once every file was read (the
// table is a summary read again at will: its write is not journaled); a client whose file was
// refused keeps the record it had (every client of the year does when a refused file's name
// does not say whose it is).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "import/import.h"
#include "import/previous_year.h"
#include "store/access.h"

namespace tarvo {
struct Ui;
}

namespace tarvo::import {

// RESULTAD: what the declaration came to.
enum YearResult { kNoTax = 0, kTaxPaid = 1, kRefund = 2, kAutomaticDebit = 3 };

// One record of ULTANOS.
struct YearSummary {
    std::string CPF, ANOBASE, NOMECONTR;
    std::string COMPLETA;  // "S" the complete model, "N" the simplified one
    int RESULTAD = kNoTax;
    double TOTIMPOS = 0;  // the tax paid (withheld, monthly, complementary, abroad)
    double TOTRTRIB = 0, TOTRISEN = 0, TOTRTRIE = 0;  // taxable, exempt, exclusively taxed income
    double TOTPAGTO = 0;  // the payments made (records 26)
    double BASECALC = 0, ABATIMEN = 0, ALIQEFET = 0;  // tax base, deductions (or the discount), effective rate
    double BENSANA = 0, BENSBASE = 0, DIVANA = 0, DIVBASE = 0;  // assets and debts at the two year ends
    double VALIRPF = 0;  // the tax to pay or to be refunded
    bool rectifying = false;  // read from a rectifying declaration (not stored)
};

// Reads one transmitted declaration of `exercise`. False with the fault (its line and field)
// when the file is damaged, of another exercise, lacks its totals record or gives a value that
// is not a number.
[[nodiscard]] bool read_year_summary(const std::string& path, int exercise, YearSummary& out, Fault& fault);

// What BUSCAESTA did with one exercise.
struct HistoryCounts {
    int files = 0;         // declaration files of the folder
    int hidden = 0;        // originals hidden by their rectifying declaration
    int stored = 0;        // records written
    int unregistered = 0;  // clients in no folder of the folder list
    int refused = 0;       // files refused (named through the operator)
    bool abandoned = false;
};

// The CPFs registered in the client register of any of `folders` (the data folder of
// `access` included).
std::vector<std::string> registered_clients(store::Access& access, const std::vector<std::string>& folders);

// BUSCAESTA for `exercise`: the "*.DEC" files of `transmitted` (names matched without regard
// to case, in name order) read into ULTANOS for the clients of `registered` (sorted). A
// refused file is named through the access's operator with its line. `progress` is called
// after each file; Esc between two files asks whether to stop, and a stopped reading writes
// nothing. A folder without declaration files leaves the year's records as they are.
HistoryCounts BUSCAESTA(store::Access& access, const std::vector<std::string>& registered, const std::string& transmitted,
                        int exercise, const std::function<void(const HistoryCounts&)>& progress = {});

// Last year's records of the clients' earlier years (`prior`, the ULTANOS of last year's
// installation) carried into this year's for the clients `cpfs`, as their conversion does:
// a client's year already held here is kept as it is. Answers the records added, -1 when this
// year's table could not be opened (told through the operator).
int carry_history(store::Access& access, const PriorTable& prior, const std::vector<std::string>& cpfs);

// The list editor over ULTANOS (main-menu command 20, choice 6): the records by CPF and year,
// their values changed or records deleted, until Esc. False when the table could not be opened.
bool edit_history_list(Ui& ui, store::Access& access);

}  // namespace tarvo::import
