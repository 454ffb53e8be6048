// One terminal of the office working on clients' declarations, for tests and benchmarks:
// its operator, the store's access on the folders `data`, `inst` and `work` under a root,
// the Declaration and the session that loads and saves it.
#pragma once

#include <string>

#include "declarations/session.h"
#include "model/declaration.h"
#include "store/access.h"

namespace tarvo::test {

template <class Op>
struct DeclarationTerminal {
    DeclarationTerminal(const std::string& root, const std::string& number, const std::string& operator_name)
        : access(op) {
        access.settings.data_folder = root + "/data";
        access.settings.install_folder = root + "/inst";
        access.settings.work_folder = root + "/work";
        access.settings.terminal = number;
        settings.NOMEAG = operator_name;
    }
    DeclarationTerminal(const DeclarationTerminal&) = delete;
    DeclarationTerminal& operator=(const DeclarationTerminal&) = delete;

    Op op;
    store::Access access;
    Declaration decl{access};
    declarations::DeclarationSettings settings;
    declarations::DeclarationHooks hooks;
    declarations::DeclarationSession session{decl, settings, hooks};

    // A fresh session for the next declaration (as the selection screen starts one).
    declarations::DeclarationSession& start(const std::string& cpf) {
        decl.reg = {};
        decl.reg.CPF = cpf;
        decl.LRECUPERA = false;
        session.recovery_declined = false;
        session.settings = settings;
        return session;
    }
};

}  // namespace tarvo::test
