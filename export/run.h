// The state of one export while its document is written: the declaration's lists read
// from the working copies, the dependants list, the totals computed before the sections
// and the monthly tables of the income from individuals. Internal to the export.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "export/export.h"
#include "export/xml_out.h"
#include "model/declaration.h"
#include "store/record_io.h"
#include "store/records.h"
#include "model/list_scan.h"
#include "tax/list_totals.h"

namespace tarvo::exporter {

using tax::LegalEntityTotals;
using tax::PaymentTotals;

struct ExportRun {
    ExportRun(Declaration& d, const ExportSettings& s, ExportSession& session);

    Declaration& d;
    Operator& op;
    const ExportSettings& settings;
    ExportSession& session;
    DateTime now;  // the save time written in the document

    // The lists, in table order.
    std::vector<store::Imp02Record> income;
    std::vector<store::Imp03Record> people;
    std::vector<store::Imp06Record> payments;
    std::vector<store::Imp12Record> grid;
    std::vector<store::Imp04Record> assets;
    std::vector<store::Imp05Record> debts;
    std::vector<store::Imp20Record> shares;  // the heirs' shares of the assets
    std::vector<store::Imp07Record> gains;   // capital gains and the variable-income months
    // The table of countries, code to name, read at its first use.
    std::optional<std::map<std::string, std::string>> countries;

    // MATDEP: the dependants table without heirs of code 100; NQT_DEPEND: codes below 97.
    std::vector<const store::Imp03Record*> MATDEP;
    int NQT_DEPEND = 0;

    // The legal-entity totals (the computation's).
    LegalEntityTotals titular, dependants;
    double pension_thirteenth = 0;  // 13th salary of the exempt pensions, both owners
    double NTOTJUR = 0;
    double suspended_income = 0, suspended_deposits = 0;  // judicial: taxpayer and dependants

    // The payments' totals (formed with the payments section) and the simplified discount.
    PaymentTotals paid;
    double DESPADRAO = 0;

    // Model flags.
    std::string CCOMPLETA, CEXTER, CCPF;

    // Income from individuals: ARECPF rows 1-13 x columns 1-3, REC_MENSAL rows 1-13 x 1-9.
    std::array<std::array<double, 4>, 14> ARECPF{};
    std::array<std::array<double, 10>, 14> REC_MENSAL{};
};

// Part of the document: each writes its section into `out`.
void IDENTIF(ExportRun& r, XmlOut& out);
void write_taxpayer(ExportRun& r, XmlOut& out);
void write_dependants(ExportRun& r, XmlOut& out);
void write_alimony_recipients(ExportRun& r, XmlOut& out);
void write_heirs(ExportRun& r, XmlOut& out);

void legal_entity_totals(ExportRun& r);
void write_legal_entity_income(ExportRun& r, XmlOut& out);
void write_suspended_income(ExportRun& r, XmlOut& out);
void write_individual_income_titular(ExportRun& r, XmlOut& out);
void write_individual_income_dependants(ExportRun& r, XmlOut& out);
void write_cumulative_income(ExportRun& r, XmlOut& out);
void write_exempt_income(ExportRun& r, XmlOut& out);
void write_exclusive_income(ExportRun& r, XmlOut& out);
void write_tax_paid(ExportRun& r, XmlOut& out);

// BUSRENDPF(owner, cpf): fills ARECPF and REC_MENSAL for the taxpayer (owner 'S'), one
// dependant or, with "99999999999", all dependants; true when any amount was found.
bool BUSRENDPF(ExportRun& r, char owner, const std::string& cpf);

// The sections after the heirs (export/later_sections.cpp, export/payments_summary.cpp); the
// payments section forms the payments' totals the later ones write.
void write_payments(ExportRun& r, XmlOut& out);
void write_donations(ExportRun& r, XmlOut& out);
void write_assets(ExportRun& r, XmlOut& out);
void write_debts(ExportRun& r, XmlOut& out);
void write_estate(ExportRun& r, XmlOut& out);
void write_summary(ExportRun& r, XmlOut& out);
void write_fund_donations(ExportRun& r, XmlOut& out);
void write_comparison(ExportRun& r, XmlOut& out);
void write_electoral_donations(ExportRun& r, XmlOut& out);
void write_departure(ExportRun& r, XmlOut& out);
void write_variable_income(ExportRun& r, XmlOut& out);  // export/variable_rural.cpp
void write_rural_activity(ExportRun& r, XmlOut& out);   // export/variable_rural.cpp
void write_capital_gains(ExportRun& r, XmlOut& out);  // export/gcap.cpp
void SEMGANHO(XmlOut& out);                           // the element without any gain

// The month names the sections use: "janeiro" ... "dezembro" ("marco"); capitalised for
// the monthly accounts ("Janeiro" ... "Marco").
const char* month_name(int month);
std::string month_title(int month);

// The country's name in the table of countries ("" when not found).
std::string country_table_name(ExportRun& r, const std::string& code);

// Helpers on the records.
char letter(std::string_view flag);  // first non-blank letter, upper case; ' ' when blank
bool filled(std::string_view text);  // not blank

// The records of the working copy of table n, in table order.
template <class R>
std::vector<R> read_list(Declaration& d, int n) { return model::read_rows<R>(d, n); }

}  // namespace tarvo::exporter
