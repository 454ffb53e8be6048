// The declaration consistency check (CONFERE): the open declaration is walked in six
// sections (computation page, income, dependants, payments and assets, capital gains,
// registration data); every finding becomes one row of the declaration's list of
// findings (table 11) with the place it points to, the findings are counted by severity
// and the operator is told whether the declaration is ready to be sent.
//
// The check only reads the declaration: it never changes an income line, an asset, a
// payment or a register field. What it writes is the list of findings, rebuilt from
// scratch on every run; the personal notes of the same table (CODERR 0) stay untouched.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {
class Declaration;
class Operator;
}
namespace tarvo::store {
class Access;
class Table;
}  // namespace tarvo::store

namespace tarvo::check {

// One message of the catalogue LisErro (table 54): base text, severity 1..3, the form
// where such findings usually lie.
struct Message {
    std::string DESCRI;  // code page 850, trimmed
    int GRAU = 0;
    int PAGINA = 0;
};

struct Catalogue {
    std::map<int, Message> messages;
    const Message* find(int code) const;
};

// Reads table 54 of the installation folder. False, with the reason in `why` (code page
// 850), when the table is missing, unreadable or empty: the check refuses to run then.
[[nodiscard]] bool load_catalogue(store::Access& access, Catalogue& catalogue, std::string& why);

// Severities: 1 "Erro" (the authority's program refuses the declaration), 2 "Perigo"
// (accepted but likely wrong), 3 "Atenção" (possible typing error); 0 informative.
struct Finding {
    int CODERR = 0;
    std::string OBSERV;  // base text + extra text, at most 75 characters
    int GRAU = 0;        // 0 when not counted
    int PAGINA = 0;      // the declaration form where it lies
    int REGIS = 0;       // record of that form's list (0 when not a list), at most 999
    int OPCIR = 0;       // declaration-menu option of the screen to open
    int COLUN = 0;       // column (lists) or field position of that screen
    bool operator==(const Finding&) const = default;
};

struct Counts {
    int errors = 0, dangers = 0, warnings = 0;
    bool operator==(const Counts&) const = default;
};

// The list being built: MARCAERRO appends to it and counts.
class Findings {
public:
    explicit Findings(const Catalogue& catalogue) : catalogue_(catalogue) {}

    // MARCAERRO(code, extra text, counted, section, record, screen, column): the text is
    // the catalogue's base text followed by the extra text; counted findings take the
    // catalogue's severity (a code missing from the catalogue: empty text, severity 0).
    void MARCAERRO(int code, std::string_view extra, bool counted, int page, int record, int screen, int column);

    const std::vector<Finding>& list() const { return list_; }
    const Counts& counts() const { return counts_; }

private:
    const Catalogue& catalogue_;
    std::vector<Finding> list_;
    Counts counts_;
};

// Walks the six sections over the open declaration (its records and working copies) and
// answers the findings, in section order. `progress` shows the progress line of each
// section on its status line (none: nothing shown).
Findings collect_findings(Declaration& d, const Catalogue& catalogue, Operator* progress = nullptr);

// CONFER_BEM: the assets list (part of section 4).
void CONFER_BEM(Declaration& d, Findings& f);

// The completeness mark the details of the current asset earn ("S" complete, "P" partial,
// "N" missing, "" for a code the mark does not cover). The check reports on it and never
// stores it; an import that wants the marks stored writes this value into JA_FEZ itself.
std::string asset_mark(const store::Table& assets);

// PROC_DEP: the relative an asset's description names ("FILHO", "FILHA", "DEPENDENTE" and,
// when the spouse is a dependant, "ESPOSA", "MARIDO", "CONJUGE"); "" for none.
std::string PROC_DEP(std::string_view description, bool spouse_is_dependant);

// The three texts of the progress line and the summary message (code page 850).
std::string progress_heading();
std::string progress_result(const Counts& counts);
// The summary of mode 2 for these counts (lines separated by "\n").
std::string summary_message(const Counts& counts);

struct CheckResult {
    bool ran = false;  // false: the catalogue was missing or the list could not be written
    Counts counts;
    std::vector<Finding> findings;
};

// CONFERE(mode).
//   1  from the main menu: the findings go to the data folder's table 11 under a file
//      lock, and the declaration's working copy gets the same rows (the private file the
//      findings dialog shows); no summary here (the caller shows the dialog or, with no
//      finding, "Declaração OK e pronta para transferir").
//   2  from the declaration: the working copy of table 11, then the summary message.
//   3  silent: the working copy; only the progress line.
[[nodiscard]] CheckResult CONFERE(Declaration& d, int mode);

}  // namespace tarvo::check
