// The backup commands of the main menu over the compressed backups (backup.h): one data
// folder backed up or restored with the operator's confirmation, and every folder of the
// terminal's folder list onto another drive and back.
//
// A "drive" here is a mount point: the copy of folder F on drive D is D + F (F already
// under D is its own copy).
#pragma once

#include <string>
#include <vector>

#include "core/operator.h"
#include "store/access.h"

namespace tarvo::utilities {

// "IR_ZIP" + year + ".zip": the archive of a data folder, directly in its folder.
std::string archive_name();

// "RF_ZIP" + year + ".zip": the archive of the filing program's transmitted declarations.
std::string filing_archive_name();

// Where folder `folder` is kept on drive `drive`.
std::string folder_on_drive(const std::string& drive, const std::string& folder);

// BKMANUAL mode 2, kind 1: the data folder `origin` archived into `destination` +
// archive_name() after "Compacta os dados da pasta " / origin. A folder without a register
// is reported ("A pasta " ... "não tem dados do TARVO2021") and answers true, as does No;
// false when the archive could not be written (told). `done` tells whether it was written.
bool BKMANUAL(store::Access& access, const std::string& destination, const std::string& origin, bool* done = nullptr);
// BKMANUAL kind 2: every file of the filing program's folder `origin` archived into
// `destination` + filing_archive_name() (the archive itself left out when it lies there). A
// folder without files is reported ("não tem dados da Receita") and answers true, as does No.
bool BKMANUAL_RECEITA(store::Access& access, const std::string& destination, const std::string& origin,
                      bool* done = nullptr);

// VOMANUAL mode 2, kind 1: the archive in `origin` restored over the data folder
// `destination` after "Recupera os dados em " / destination (No: nothing extracted). With
// `copy_first` (PROGCOMP "N") the archive is first copied into the destination folder,
// where the copy stays. The archive is never deleted. False when it was not found or the
// restore failed (told).
bool VOMANUAL(store::Access& access, const std::string& destination, const std::string& origin, bool copy_first = false);
// VOMANUAL kind 2: the archive filing_archive_name() in `origin` put back into the filing
// program's folder `destination`, as VOMANUAL (the archive never deleted).
bool VOMANUAL_RECEITA(store::Access& access, const std::string& destination, const std::string& origin,
                      bool copy_first = false);

// PAREBAK: when Esc was pressed, "Abandona a cópia?"; true for Yes.
bool PAREBAK(Operator& op);

// BKAUTOMA / VOAUTOMA: every existing folder of `folders` backed up onto drive `drive` (its
// copy's levels created; one that cannot be ends the backup with false), or restored from
// there ("Pasta ... não encontrada." / "Cópia dessa pasta cancelada" and the next). Esc
// between folders asks PAREBAK. `archived` and `failed` count the folders whose archive was
// written and those where it could not be.
bool BKAUTOMA(store::Access& access, const std::vector<std::string>& folders, const std::string& drive,
              int* archived = nullptr, int* failed = nullptr);
bool VOAUTOMA(store::Access& access, const std::vector<std::string>& folders, const std::string& drive);

// FAZ_COPIA(1, 2): every existing folder of `folders` copied plainly onto drive `drive`. A
// folder already on the drive asks whether to go on (Yes passes it over, No ends the walk);
// a copy that fails passes it over. The summary is shown (plain box) and answered.
std::string FAZ_COPIA_TODAS(store::Access& access, const std::vector<std::string>& folders, const std::string& drive);
// The summary of copies of folders: "Feita a cópia de uma unica pasta", "Foram copiadas NN
// pastas", with "Saltado"/"Saltadas" NN " pasta(s)" when some were passed over.
std::string copies_summary(int copied, int passed_over);

// FAZ_COPIA(1, 1) and TRAZ_COPIA(1): one folder copied plainly into another, and brought back
// over the data folder (the message of a folder without this year's tables); told, true when done.
bool COPI_ZORVA(store::Access& access, const std::string& origin, const std::string& destination);
bool TRAZ_COPIA(store::Access& access, const std::string& origin);

// COPI_RECEITA: the filing program's files of `origin` ("*.DBK", "*.DEC", "*.BAK", "*.REC",
// any case) copied into `destination` under their names, each staged and checked. None gives
// "O local escolhido não contém dados do Programa da Receita". The summary is shown (plain
// box); true when every file was copied.
bool COPI_RECEITA(store::Access& access, const std::string& origin, const std::string& destination);
// The filing program's files of a folder, in name order.
std::vector<std::string> filing_files(const std::string& folder);
// "Copiado(s) NNN arquivo(s)" / "NNN declarações, NNN Recibos e NNN cópias".
std::string filing_copy_summary(int declarations, int receipts, int copies);

}  // namespace tarvo::utilities
