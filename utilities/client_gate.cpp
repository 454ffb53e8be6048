#include "utilities/client_gate.h"

#include "core/cp850.h"
#include "core/text.h"
#include "store/catalogue.h"
#include "store/names.h"
#include "store/table.h"

namespace tarvo::utilities {

ClientGate::ClientGate(store::Access& access) : data_folder_(access.settings.data_folder) {
    // A handle of its own: the register's work area keeps its position.
    const store::TableDef* def = store::find_table(9);
    const std::string path = def ? store::find_file(access.path_of(*def) + ".DBF") : std::string();
    store::Table t;
    if (path.empty() || t.open(path, store::OpenMode::Shared) != store::OpenStatus::Ok) return;
    for (t.go_top(); !t.eof(); t.skip()) {
        const std::string terminal = trim(t.get("NUSUAT").text());
        if (!terminal.empty()) open_on_[trim(t.get("CPF").text())] = terminal;
    }
}

bool ClientGate::enter(const std::string& cpf, std::string* why) {
    lock_.release();
    const std::string id = trim(cpf);
    if (auto it = open_on_.find(id); it != open_on_.end()) {
        if (why) *why = cp("declaração aberta no terminal ") + it->second;
        return false;
    }
    lock_ = declarations::ClientLock::try_acquire(data_folder_, id);
    if (!lock_.held()) {
        if (why) *why = cp("declaração sendo gravada ou carregada por outro terminal");
        return false;
    }
    return true;
}

bool lock_for_register_write(store::Access& access, store::Table& reg, declarations::ClientLock& held) {
    Operator& op = access.op();
    const std::string cpf = trim(reg.get("CPF").text());
    held = declarations::ClientLock::try_acquire(access.settings.data_folder, cpf);
    if (!held.held()) {
        op.error(cp("Não gravado: a declaração deste contribuinte está sendo gravada ou carregada por outro terminal."));
        return false;
    }
    if (!access.REC_LOCK(reg, 5)) {  // told by the lock
        held.release();
        return false;
    }
    const std::string terminal = trim(reg.get("NUSUAT").text());
    if (!terminal.empty() && terminal != trim(access.settings.terminal)) {
        reg.unlock();
        held.release();
        op.error(cp("Não gravado: a declaração deste contribuinte está aberta no terminal ") + terminal + ".");
        return false;
    }
    return true;
}

}  // namespace tarvo::utilities
