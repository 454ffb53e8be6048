// The client selection screen and the life of an open declaration from it: the CPF or
// name entry, the look-up in this and the other data folders, the recovery offer, loading,
// the open declaration's window and leaving it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/date.h"
#include "declarations/session.h"

namespace tarvo {
struct Ui;
}

namespace tarvo::declarations {

struct SelectionContext {
    SelectionContext(Ui& ui, store::Access& access, DeclarationHooks& hooks) : ui(ui), access(access), hooks(hooks) {}
    Ui& ui;
    store::Access& access;  // its data folder is the current one
    DeclarationHooks& hooks;
    DeclarationSettings settings;
    int command = 11;       // OPCAO_1: what happens after a client is chosen
    std::string CPF;        // the last CPF chosen (ult_cpf)
    std::string NOMECONTR;
    std::string recover_cpf;  // F4 chose this CPF: its load takes this terminal's working copies

    // The terminal's folder list, and making one of them the current data folder.
    std::function<std::vector<std::string>()> folders;
    std::function<bool(const std::string& folder)> change_folder;
    // The open declaration's menu; runs until the declaration is left (LSAI). Without one,
    // the declaration's window waits for Alt+W (save) and Esc (leave).
    std::function<void(DeclarationSession&)> declaration_menu;
    // The commands other than 11 that work on a loaded declaration (13: the consistency
    // check): run once the client is loaded; then the working copies are closed and the
    // selection ends. Without one, such a command is not available yet.
    std::function<void(DeclarationSession&)> after_load;
    // Commands that work on the stored declaration without loading it (12, 16): the chosen
    // client (found in this folder, or in another one that became current) goes here.
    std::function<void(const std::string& cpf)> chosen;
    // The list of refunds and taxes corrected (F5): Ctrl+Enter opens the refund-state page of
    // the client under the cursor (CPF, birth date, refund). Without one, not available yet.
    std::function<bool(const std::string& cpf, Date birth, double refund)> refund_state;
};

// DECLARA: the selection screen; returns when the operator leaves it (Esc) or when a
// closed declaration goes back to the main menu.
void DECLARA(SelectionContext& ctx);

// GET_CODIGO: the CPF (or name) entry; false on Esc. `cpf` holds 11 digits after it.
[[nodiscard]] bool GET_CODIGO(SelectionContext& ctx, std::string& cpf, std::string& name);
// BNOME2: a name typed without a CPF: the exact client or the short list on the nearest.
[[nodiscard]] bool BNOME2(SelectionContext& ctx, std::string& name, std::string& cpf);
// BUSCA_OUTRO: looks for the CPF (or the name) in the other folders of the list; the
// folder where it is becomes the current one.
[[nodiscard]] bool BUSCA_OUTRO(SelectionContext& ctx, std::string& value, bool by_name, std::string* name = nullptr);
// MOS_PEND: the client's pending warnings.
void MOS_PEND(SelectionContext& ctx, const std::string& cpf);
// IMPCORRIG: refunds and taxes corrected by the SELIC rate, for every client of the folder.
void IMPCORRIG(SelectionContext& ctx);

}  // namespace tarvo::declarations
