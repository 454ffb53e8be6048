// Operations on whole stored declarations of the data folder, without opening them:
// deleting clients (whole, or only their rural activity) and bringing deleted ones back,
// changing a client's CPF in all of its data, and copying a part of one declaration to
// another client (an estate's assets to its heirs among them). Each runs through one
// ClientsChange: all or nothing for every client it touches, and a client whose
// declaration is open on a terminal is left alone (that terminal would write its working
// copies back over the change).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/access.h"

namespace tarvo::declarations {

enum class DeleteKind { Whole = 1, Rural = 2 };

// Deletes the clients' stored declarations: Whole removes every table's records and the
// register record (the declaration is kept aside for a recovery); Rural empties tables
// 15-19 and sets TEMRURAL "N" and ATV_BRASIL blank (table 21, the rural bank accounts,
// stays). False, with the reason told to the operator, when nothing was deleted.
[[nodiscard]] bool delete_declarations(store::Access& access, const std::vector<std::string>& cpfs, DeleteKind kind);

// One-client deletion (EXCLUI kind 1, mode 2): the confirmation "Confirma exclusao do CPF "
// + 999.999.999-99 / "Nome:" + 20 characters of the name / "Na pasta " + LOCARQ, then the
// deletion and "Excluida a declaração de " + the name's 20 characters.
bool EXCLUI_UM(store::Access& access, const std::string& cpf);

// Several-client deletion (EXCLUI kind 1 or 2, mode 1) of the clients marked (IMPRE "S")
// in the register: nothing marked ends without a message; otherwise the question
// "Confirma a Exclusão de " + n + " contribuinte(s)?" / "da pasta " + LOCARQ, then the
// deletion. The marks are cleared afterwards.
bool EXCLUI_MARCADOS(store::Access& access, DeleteKind kind);

// A client deleted with its declaration kept aside, recoverable.
struct DeletedClient {
    std::string cpf;
    std::string name;
    std::string file;  // the kept declaration, in the journal folder
};
std::vector<DeletedClient> deleted_clients(store::Access& access);

// DES_DELETA: brings back every deleted client of the folder ("Não há contribuinte para ser
// recuperado." when none). A client whose CPF was registered again since is not merged
// into the new declaration: it is named and left deleted, unless the operator confirms
// the merge (then the old declaration's records join the new ones under its one register
// record). True when something was recovered.
bool DES_DELETA(store::Access& access);

// The CPF change (MUDA_CPF's work): refused with its message when the new CPF is in any
// table of the folder or the old one is not registered; otherwise every record of the old
// CPF in tables 1-21 passes to the new one at once. True when changed ("Pronto. CPF
// Trocado!" is told by the caller only then).
[[nodiscard]] bool change_cpf(store::Access& access, const std::string& old_cpf, const std::string& new_cpf);

// The client's name when it is registered in the data folder.
std::optional<std::string> registered_name(store::Access& access, const std::string& cpf);
// The client's register says it has rural activity (TEMRURAL "S").
bool has_rural_activity(store::Access& access, const std::string& cpf);
// The names of the estate's heirs (its dependants of code 100), for the part copy's question.
std::vector<std::string> estate_heirs(store::Access& access, const std::string& estate);

// The parts of TRANF_PARTE (1-14).
struct PartInfo {
    const char* title;
    const char* description;
};
const PartInfo& part_info(int part);

// Copies part `part` (1-8, 10-14) of the origin's declaration to the destination (both
// registered in the data folder); `adding` keeps the destination's data of that kind (Yes),
// otherwise it is replaced (No). Messages as the operation's table says; true when copied.
[[nodiscard]] bool copy_part(store::Access& access, int part, const std::string& origin, const std::string& destination,
                             bool adding);

// Copy item 9, the final estate's partition distributed to its heirs registered in the data
// folder (an heir registered nowhere is asked about and may be created with only its
// inherited assets). `find_elsewhere` looks an heir up in the other folders of the folder
// list and answers that folder, or empty; an heir found there gets its inheritance there.
using FolderSearch = std::function<std::string(const std::string& cpf)>;
[[nodiscard]] bool distribute_estate(store::Access& access, const std::string& estate, bool adding,
                                     const FolderSearch& find_elsewhere = {});

}  // namespace tarvo::declarations
