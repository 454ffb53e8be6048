// The declaration written into the tax authority's filing program: the document built in
// the terminal's work folder (GERAR), copied into the program's data folder beside the
// earlier export and stamped with the authority's hashing tool (DISQUETE), the whole
// procedure on the open declaration with its questions and the status change (PREPARA),
// and the program's index of declarations rebuilt from its folders (RECUP_INDICE).
//
// Files, in the filing program's data folder LOCIRPF:
//   CPF/CPF-0000000000.xml    the declaration (a byte copy of the work file)
//   CPF/CPF-0000000000.conf   the control file the hashing tool writes beside it
//   iddeclaracoes.xml / .conf the program's index of declarations
// and in the work folder "Decla" + terminal + ".xml", the document as built.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/operator.h"

namespace tarvo {
class Declaration;
}

namespace tarvo::exporter {

// The namespace of the filing program's documents (the root of the declaration and of
// the index). A setting: TARVO_IRPF_XMLNS replaces it.
inline constexpr const char* kDefaultNamespace = "http://www.receita.fazenda.gov.br/declaracao";

// The authority's hashing tool: the command's words, then the XML file's path as the last
// argument; run in `working_dir`, stopped after `timeout`. It succeeded when the control
// file (the XML's name with ".conf") exists afterwards.
struct StampSettings {
    std::vector<std::string> command;  // e.g. {"java", "-jar", "/home/x/TARVO2021/IHash.jar"}
    std::string working_dir;
    std::chrono::milliseconds timeout{std::chrono::seconds(120)};
};

struct ExportSettings {
    std::string LOCIRPF;  // the filing program's data folder ending in "/"; empty: not configured
    std::string LOCTRAB;  // the terminal's work folder ending in "/"
    std::string NUSU = "00";
    std::string xml_namespace = kDefaultNamespace;
    StampSettings stamp;
    int OPCAO_1 = 0;   // the main-menu command running the export
    int ENV_STAT = 0;  // 1: the client's status becomes OPC_TRAN after a successful export
    int OPC_TRAN = 0;
};

// What the exports of one run of the program share.
struct ExportSession {
    int NROGAN = 0;  // capital gains written by the last export
    bool ask_debit = true;  // the automatic-debit question is still asked ("Nao pergunte mais")
};

// The work file's path: LOCTRAB + "Decla" + NUSU + ".xml".
std::string work_file(const ExportSettings& s);
// The declaration's files in the filing program's folder.
std::string declaration_folder(const ExportSettings& s, const std::string& cpf);
std::string declaration_file(const ExportSettings& s, const std::string& cpf, const std::string& extension);

// PREPARA: the declaration as loaded or saved just before, with the figures the whole
// computation gave (tax::BALANCO; nothing is computed here): asks about a negative cash
// balance or an earlier delivery, exports it and dates the delivery in the client's
// register. True when it was written, copied and stamped. Messages and questions go through the
// declaration's operator.
[[nodiscard]] bool PREPARA(Declaration& d, const ExportSettings& s, ExportSession& session);
// The same with a session of its own (the declaration menu's send).
[[nodiscard]] bool PREPARA(Declaration& d, const ExportSettings& s);

// GERAR: writes the work file from the declaration as it stands (its figures as computed);
// false (after a message) when it cannot be written or a value does not fit its format.
[[nodiscard]] bool GERAR(Declaration& d, const ExportSettings& s, ExportSession& session);

// DISQUETE: copies the work file to LOCIRPF + CPF + "/" + CPF + "-0000000000.xml" and stamps
// it. The earlier export of the CPF stays as it was until the new file is stamped; on any
// failure it is put back and a folder made by this call is removed. Messages as it goes.
[[nodiscard]] bool DISQUETE(Operator& op, const ExportSettings& s, const std::string& cpf);

// RECUP_INDICE: rebuilds LOCIRPF + "iddeclaracoes.xml" from the declaration folders and stamps
// it. ask 1: asks first and reports the counts; 0: silent. A folder whose declaration has no
// control file is left as it is and only counted.
[[nodiscard]] bool RECUP_INDICE(Operator& op, const ExportSettings& s, int ask);

// VEJAERRO: the message for an operating-system file error (the classic codes: 2 file not
// found, 3 path not found, 4 too many open files, 5 access denied, others by number), with
// what the system said and the path when `system_error` (the errno) is given; false for any
// code but 0.
bool VEJAERRO(Operator& op, int code, const std::string& name, int system_error = 0);
// The classic code of an errno value met on `path`.
int dos_error(int errno_value);
// VEJAERRO for an errno value met on `path`: its classic code, what the system said, the path.
bool system_error(Operator& op, int errno_value, const std::string& path);

}  // namespace tarvo::exporter
