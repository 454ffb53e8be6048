// The print run: the print file of the run, the choice of output and the routing of the
// finished file, and the run over the selected clients that builds each client's
// declaration for printing (without opening it for editing) and prints the chosen pages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/operator.h"
#include "reports/pages.h"
#include "reports/print_file.h"
#include "reports/print_selection.h"

namespace tarvo {
struct Ui;
class Declaration;
namespace store {
class Access;
}
}  // namespace tarvo

namespace tarvo::reports {

class PrintService;

// What a print run asks of the program above it, passed down as an interface object (as
// the operator is): the terminal's folder list with the switch of the data folder (the
// run over every folder), and the news that the printer choice changed the output.
class PrintRunServices {
public:
    virtual ~PrintRunServices() = default;
    virtual std::vector<std::string> folders() = 0;
    // Makes `folder` the data folder; false when it cannot.
    [[nodiscard]] virtual bool change_folder(const std::string& folder) = 0;
    // The printer choice made `name` the output.
    virtual void printer_changed(const std::string& /*name*/) {}
};

class PrintRun;

// Reports 8, 11 and 14 (the letter of page 8, the fees of page 11, the labels of page 13),
// printed by the office's utilities for the client on the register's current record.
class OfficePages {
public:
    virtual ~OfficePages() = default;
    // Asked once before the clients of a run (PEGA_CARTA for the letter); false ends the run.
    [[nodiscard]] virtual bool prepare(PrintRun& r) = 0;
    // Prints `page` (8, 11 or 13) into the run's print file from row c.QLIN on.
    virtual void print_page(PrintRun& r, PageContext& c, int page) = 0;
};

// Report 5: prints the DARFs of the run's current client and routes them itself.
class DarfReport {
public:
    virtual ~DarfReport() = default;
    [[nodiscard]] virtual bool PREP_DARF(PrintRun& r) = 0;
};

// The program's values a run reads (filled by the shell from its settings).
struct PrintSettings {
    std::string terminal = "00";  // NUSU
    std::string work_folder;      // LOCTRAB, without the trailing "/"
    std::string install_folder;   // ARQDEF, without the trailing "/"
    std::string NOMEIMP = "NAO DOS";
    int NROLINHAS = 60;
    std::string NOMEAG;           // the operator
    double NVALDOLAR = 0;         // dollar rate of the rural result abroad (DEFINE); 0: the year's own
};

// The month choice of month-by-month reports (the cash books).
struct MonthChoice {
    int QUEMES = 1;  // 1 all months, 2 one month, 3 a range
    int MES_INIC = 1, MES_FINAL = 12;
    std::string AVANCA_PAG = "S";  // a new page for each month
    std::string CALC_SALD = "N";   // compute and print the balance brought forward
    std::string IMPR_RESU = "N";   // print the summary of all months
};

// Report 12, the client register: on labels (QUEMOD 1) or as a list (QUEMOD 2), summary or
// complete, in one of six orders, for a status range and a tax result.
struct RegisterListing {
    int layout = 1;  // the list: 1 summary, 2 complete
    int order = 1;   // 1 CPF, 2 name, 3 status, 4 city, 5 postal code, 6 fee charged
    int tax = 1;     // 1 any, 2 refund only, 3 no tax, 4 tax to pay only
};

// The run is the status line of the pages it prints.
class PrintRun final : public PageStatus {
public:
    // `access` is the program's: its data folder is the current one and the client
    // register is read in its area 9. Without `ui` every question takes its safe answer
    // (or the values preset below) and nothing is shown.
    PrintRun(store::Access& access, PrintSelection& selection, PrintSettings settings, Ui* ui = nullptr);
    ~PrintRun();
    PrintRun(const PrintRun&) = delete;
    PrintRun& operator=(const PrintRun&) = delete;

    store::Access& access;
    PrintSelection& sel;
    PrintSettings settings;
    Ui* ui;
    PrintService* service = nullptr;  // null: the machine's printers (print_service())

    // The program's services; without them the run over every folder covers the data
    // folder alone, switched plainly.
    PrintRunServices* services = nullptr;
    // Report 5, the DARFs of the current client (its declaration built for printing); set by
    // the program. Without it the report is not available.
    DarfReport* darfs = nullptr;
    // Reports 8, 11 and 14; set by the program. Without them those pages are not available.
    OfficePages* office = nullptr;

    Operator& op();
    void status(std::string_view text) override;

    // Run state.
    std::string ARQ_IMP = " ";  // the print file of the run; " " none open yet
    bool CAN_IMP = false;       // the operator abandoned the run
    std::string CPF;            // the client being printed (11 digits)
    std::string NOMECONTR;
    // The client a run of one client offers: the one closed on this terminal or printed
    // since (set by the program; blank: none), then the last one printed in the run. It is
    // offered with its name from the register, or not at all when the register lacks it.
    std::string ULT_CPF;
    std::string group_name;     // the last client group (also the name used without a screen)
    int PRIF = 1, ULTF = 1;     // the page range of the report
    std::string NOQUE = "3";    // page 17: income, expenses or both
    std::string CNOMEUSU;       // report 15: the operator asked for (blank: all; also the name used without a screen)
    std::string IMPTUDO = "N";  // report 2: legal-entity lines without values too
    int status_first = 1, status_last = 99;  // report 9: the status range
    std::size_t order = 1;      // the register's order for every client (1 CPF, 2 name)
    MonthChoice months;
    RegisterListing listing;
    // Only these clients (blank: as the selection says); the batch's named clients.
    std::vector<std::string> only_cpfs;
    // false: the finished file is left in the work folder unrouted (the batch renders it; it
    // keeps no copy per client, MOSCPF "N").
    bool route = true;
    bool stopped = false;       // the run cannot go on (the print file could not be made)
    PageContext page;
    PrintFile file;
    std::vector<int> skipped_pages;  // pages of the report this version does not print

    // Files in the work folder.
    std::string work(const std::string& name) const;
    std::string run_file() const { return work("NAO-DOS.TXT"); }
    std::string client_file() const { return work("PROV-DOS.TXT"); }

    // The declaration built for printing (valid after INIVAR).
    Declaration* declaration();

private:
    friend bool INIVAR(PrintRun& r, int first, int last);
    friend void reset_print_copies(PrintRun& r);
    std::unique_ptr<store::Access> print_access_;
    std::unique_ptr<Declaration> decl_;
};

// PREP_IMP: creates the print file anew (PROV-DOS.TXT when a copy per client is kept,
// else NAO-DOS.TXT) and directs the pages to it. False, with an error box, when it cannot
// be created.
[[nodiscard]] bool PREP_IMP(PrintRun& r);
// PAREIMP: Esc waiting lets the operator abandon the run ("Abandona a impressão ?").
[[nodiscard]] bool PAREIMP(PrintRun& r);
// Whether a write to the print file failed (a full disk ...): then the file is closed, the
// operator told, and the run stops without routing anything.
[[nodiscard]] bool print_write_failed(PrintRun& r);
// IMP_NOMES: with a copy per client, the client's pages join the run's file and are
// kept as CPF + first and last name + ".TXT"; the next client starts a fresh file.
void IMP_NOMES(PrintRun& r);
// The name of a per-client copy: CPF + the first and the last word of the name, reduced
// to characters that are safe in a file name.
std::string copy_file_name(const std::string& cpf, const std::string& name);
// The document name of IMP_TXT: kind 0 the CPF, else by the report.
std::string document_name(const PrintRun& r, int kind);
// IMP_TXT: routes the run's print file to the chosen output under `document`; nothing when
// the print file could not be written whole.
[[nodiscard]] bool IMP_TXT(PrintRun& r, const std::string& document);
[[nodiscard]] inline bool IMP_TXT(PrintRun& r, int kind) { return IMP_TXT(r, document_name(r, kind)); }
// READSTREAM: false when the file cannot be opened or is empty; a file that ends with an
// eject has it turned into a blank in place (no empty sheet at the end).
[[nodiscard]] bool READSTREAM(const std::string& path);
// The outputs: a raw job to a text printer queue ("NAO DOS"), the viewer ("Sem
// Impressora"), and a printer that takes the rendered PDF.
[[nodiscard]] bool CHAMA_NDOS(PrintRun& r, const std::string& path, const std::string& document);
void CHAMA_NOTEPAD(PrintRun& r, const std::string& path);
[[nodiscard]] bool IMPRIMEX(PrintRun& r, const std::string& path, const std::string& printer, const std::string& document);
// CONFIMP(mode): the printer choice (1 from the menu, 2 from the routing), kept in the
// terminal's record of table 57. ESC_IMP: the list itself; answers the name chosen.
void CONFIMP(PrintRun& r, int mode);
std::string ESC_IMP(PrintRun& r);

// ESCOLHE_MES: all months, one month or a range of months (MonthChoice); false on Esc,
// with the previous choice kept. Without a screen the preset choice stands.
[[nodiscard]] bool ESCOLHE_MES(PrintRun& r);
// ESCOLHE_COMO(kind): the month choice, then whether each month starts a page, whether the
// balance brought forward is printed and (kind 2) whether the summary of all months is.
[[nodiscard]] bool ESCOLHE_COMO(PrintRun& r, int kind);

// A name typed (or taken from a client's data) reduced to one that is safe as a file name
// in a folder: no folder parts ("/" and "\\"), no "..", no control characters, no leading
// dots or blanks. "" when nothing is left.
std::string safe_file_name(std::string_view name);

// Client groups: the files "name.grp" of the installation folder, one quoted CPF a line.
// Read line by line (LF or CR LF), quotes and blanks stripped; a line whose CPF lacks its
// check digits is left out and counted in `refused`.
std::vector<std::string> read_group(const std::string& path, int* refused = nullptr);
[[nodiscard]] bool write_group(const std::string& path, const std::vector<std::string>& cpfs);
// BUSGRUPO(mode): creates (1) or loads (2) a group; loading marks its clients (IMPRE).
[[nodiscard]] bool BUSGRUPO(PrintRun& r, int mode);

// SELECIONA: the print run of menu command 51 for the selected clients and report.
void SELECIONA(PrintRun& r);
// FAZIMP: the body of a run (options, the clients, the routing).
void FAZIMP(PrintRun& r);
// IMPRESSAO: the chosen report for the client on the register's current record.
[[nodiscard]] bool IMPRESSAO(PrintRun& r);
// IMPR_CAD: report 12, the register of the run's folder as labels or a list, streamed to
// the print file record by record; "Não houve contribuinte nas condições escolhidas" when
// no client passes the filters. Answers the number of clients printed.
int IMPR_CAD(PrintRun& r);
// The orders and the tax filters of report 12, as the choices show them.
const std::vector<std::string>& register_orders();
const std::vector<std::string>& register_tax_filters();
// INIVAR: builds the current client's declaration for printing from the data folder:
// working copies of its own (apart from the terminal's declaration copies), under the
// client's lock, the declaration not marked open, computed by the load as every copy of it
// is (tax::BALANCO). False when it could not be built.
[[nodiscard]] bool INIVAR(PrintRun& r, int first, int last);

}  // namespace tarvo::reports
