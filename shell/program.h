// Program-wide state of one run: the terminal, the folders, the terminal's configuration,
// the installation's parameters, colours and printer, the print selection, and the values
// the other parts of the program share. One object, created at start-up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/date.h"
#include "core/operator.h"
#include "export/export.h"
#include "reports/print_selection.h"
#include "shell/reminders.h"
#include "store/access.h"
#include "store/records.h"
#include "utilities/email.h"

namespace tarvo {

struct Ui;

struct Program {
    // Interactive run on a screen (ui set) or batch run (ui null).
    Program(Ui* ui, Operator& op);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Ui* ui;
    Operator& op;
    store::Access access;

    std::vector<std::string> args;  // command-line arguments after the program name

    // Terminal and folders (without trailing "/").
    std::string NUSU = "00";
    std::string ROTADEF;   // installation folder
    std::string DIRDEF;    // value of "DIR2021", empty when unset
    std::string DIRINST;   // the current folder at start
    std::string DIRORIG;   // the data folder at start
    std::string ARQDEF() const { return ROTADEF + "/"; }
    std::string LOCARQ() const;   // the data folder with "/"
    std::string LOCTRAB() const;  // the work folder with "/"
    std::string LOCIRPF() const;  // the filing program's folder with "/", empty when not configured

    // Records read at start; their fields are the values of the same names.
    store::ConfigRecord config;
    store::DefineRecord define;
    store::CoresRecord cores;
    store::ListaImpRecord printer;
    std::vector<Date> ADATVENC;  // quota due dates 1..8 (index 0 = quota 1)
    double NVALDOLAR = 0;
    std::string CVALDOLAR;
    double VAL_PARTE = 0;

    PrintSelection print;
    Reminders reminders;
    int reminders_idle_hook = -1;  // the idle hook that shows them while a read waits

    // Values shared across the program.
    std::string CPF = std::string(11, ' ');
    std::string NOMECONTR = std::string(53, ' ');
    // The client whose declaration was last closed on this terminal since the program
    // started, or printed on its own there since: what a print run of one client offers.
    std::string print_cpf;
    std::string NOMEAG;
    std::string IPADRAO;   // the system's default printer
    std::string NOMEIMP;   // the terminal's printer
    int OPCAO_1 = 1;
    int OMENUITEM = 0;
    int NPOSMENU = 0;
    bool LESTOUNADECL = false;
    Date HOJE, DATCALEN;
    int NDIASEM = 0;
    int NROLINHAS = 60;
    bool CAL_AUTO = true;
    bool JA_CALC = false;
    std::string CCONFERE = "A";
    bool LBUSCACEP = true;
    // The folder where the external disk of the compressed backups of every folder is
    // mounted (a drive letter on the original's platform), as typed in this run.
    std::string backup_disk;
    int NARQCORR = 0;
    int last_command = 0;  // the last command run (the end reorganises after an import)

    // The update page; empty means no network access at all.
    std::string update_url;
    // The postal-code service (TARVO_CEP_URL); empty means no lookup.
    std::string cep_url;

    // The authority's hashing tool: its command words (TARVO_IHASH; empty: "java -jar" and
    // IHash.jar of the installation folder) and time limit (TARVO_IHASH_TEMPO); the
    // namespace of the filing program's documents (TARVO_IRPF_XMLNS; empty: the default).
    std::vector<std::string> stamp_command;
    int stamp_seconds = 120;
    std::string irpf_namespace;
    exporter::ExportSession export_session;
    // The e-mail being prepared and the password typed for it (kept for the run only).
    utilities::EmailSession email;

    // Filled when the run ends.
    bool ended = false;
    int exit_status = 0;
};

}  // namespace tarvo
