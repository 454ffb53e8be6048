// E-mail to clients on the screen: GERA_EMAIL(option) of the main menu with the account's
// settings (CONF_EMAIL), the message prepared for a client (PREP_EMAIL) and its sending
// (MANDA_EMAIL), with the field hints (AJUDA_EMAIL).
#pragma once

#include <string>
#include <vector>

#include "core/operator.h"
#include "reports/print_run.h"
#include "store/access.h"
#include "utilities/email.h"
#include "utilities/email_password.h"
#include "utilities/letters.h"
#include "utilities/smtp.h"

namespace tarvo {
struct Ui;
}

namespace tarvo::utilities {

// What the e-mail needs of the program around it.
struct EmailContext {
    std::vector<std::string> other_folders;  // the terminal's folder list (clients looked up there too)
    std::string letters_folder;              // where the letters are kept
    MergeSettings merge;                     // the office's values of a letter's merge
    reports::PrintSettings print;            // the print run a letter is merged through
    PasswordKeeper* passwords = nullptr;     // the operator's memorised password
    SmtpLimits limits;
    std::string letter_name;                 // without a screen: the letter PEGA_CARTA takes
};

// The status-line hint of the settings' fields: 1 server, 2 user name, 3 sender, 4 memorise.
std::string AJUDA_EMAIL(int field);

void CONF_EMAIL(Ui& ui, Operator& op, store::Access& access, EmailSession& session, const EmailContext& ctx);
void PREP_EMAIL(Ui& ui, Operator& op, store::Access& access, EmailSession& session, const EmailContext& ctx);
// Sends the prepared message, checking in order: the user name, the server, the recipient
// (present, then a valid address), the sender's address, the subject (asked), then builds
// the body (pending notes, the letter, the attachment) and asks for the password when none
// is kept. True when the server took the message. Without a screen (`ui` null) the
// password must be in the session and the letter is `ctx.letter_name`.
bool MANDA_EMAIL(Ui* ui, Operator& op, store::Access& access, EmailSession& session, const EmailContext& ctx);

// GERA_EMAIL(option): 1 CONF_EMAIL, 2 PREP_EMAIL, 3 MANDA_EMAIL.
void GERA_EMAIL(Ui& ui, Operator& op, store::Access& access, int option, EmailSession& session, const EmailContext& ctx);

}  // namespace tarvo::utilities
