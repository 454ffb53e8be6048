// Command 34, e-mail to a client, driven through the screen: the message prepared and sent
// stops at each missing piece in turn (the user name, the server, the recipient, the
// sender's address), the account's settings keep the password out of the shared record and
// in the operator's own file, the client's e-mail comes from the register, and a CPF not
// registered is refused.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/text.h"
#include "shell/declaration_hooks.h"
#include "shell/dispatcher.h"
#include "tests/shell/shell_fixture.h"
#include "ui/keys.h"
#include "utilities/email_password.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

class EmailCommandTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        saved_xdg = xdg ? xdg : "";
        had_xdg = xdg != nullptr;
        setenv("XDG_CONFIG_HOME", (folder / "cfg").c_str(), 1);
        start_program();
    }
    void TearDown() override {
        if (had_xdg) setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        ShellTest::TearDown();
    }
    // Runs command 34 with the script, which must be used up.
    void run(int option, const std::vector<ScriptItem>& items) {
        backend.script(items);
        try {
            MENUSELECT(program, 34, option, 0);
        } catch (const ScriptExhausted& e) {
            FAIL() << "script ran out:\n" << e.what();
        }
        EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    }
    // The error boxes shown since the last call.
    std::vector<std::string> new_errors() {
        std::vector<std::string> all = dialog_texts("error");
        std::vector<std::string> out(all.begin() + std::ptrdiff_t(std::min(seen, all.size())), all.end());
        seen = all.size();
        return out;
    }
    std::string define_field(const char* field) {
        store::Table t;
        if (!open(t, "DEFINE")) return "?";
        t.go_top();
        return trim(t.get(field).text());
    }

    std::string saved_xdg;
    bool had_xdg = false;
    std::size_t seen = 0;
};

// The prepare form filled with Enter on each field as it stands (no CPF typed).
const std::vector<ScriptItem> kUnchangedForm = {keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter};

std::vector<ScriptItem> then(std::vector<ScriptItem> a, const std::vector<ScriptItem>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(EmailCommandTest, SendingStopsAtEachMissingPieceInTurn) {
    // Nothing configured: prepared, confirmed, sent now: the user name is missing.
    run(2, then(kUnchangedForm, {"s", "s", keys::kEnter, "n"}));
    EXPECT_EQ(new_errors(), (std::vector<std::string>{"Falta configurar o nome do usuário do email"}));

    // The user name set, the password memorised.
    run(1, {keys::kEnter, "escritorio", keys::kEnter, keys::kEnter, "S", "senha de mais de dezenove letras", keys::kEnter, "s"});
    EXPECT_EQ(new_errors(), std::vector<std::string>{});
    EXPECT_EQ(define_field("NOM_USUA"), "escritorio");
    EXPECT_EQ(define_field("MEMORIZ"), "S");
    EXPECT_EQ(define_field("SEN_USUA"), "") << "the shared record never holds the password";
    struct stat st {};
    ASSERT_EQ(::stat((folder / "cfg" / "tarvo" / "email-senha").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Option 3 sends what was prepared: now the server is missing.
    run(3, {keys::kEnter});
    EXPECT_EQ(new_errors(), (std::vector<std::string>{"Falta configurar o servidor SMTP do email"}));

    // The server set (the memorised password is offered as it is): the recipient is missing.
    run(1, {"smtp.exemplo.com", keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, "s"});
    EXPECT_EQ(define_field("SER_SMTP"), "smtp.exemplo.com");
    utilities::PasswordKeeper keeper((folder / "cfg" / "tarvo").string());
    EXPECT_EQ(keeper.load("smtp.exemplo.com", "escritorio"), "senha de mais de dezenove letras") << "no length limit";
    run(3, {keys::kEnter});
    EXPECT_EQ(new_errors(), (std::vector<std::string>{"Preencha antes o endereço para enviar"}));

    // A client whose register holds an e-mail: its CPF proposes it; the sender's address is
    // not configured yet.
    backend.script({"11144477735", keys::kEnter, "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);
    ASSERT_TRUE(program.access.ABERTURA(9));
    {
        store::Table& reg = program.access.area(9);
        reg.set_order(1);
        ASSERT_TRUE(reg.seek(Value(std::string("11144477735"))));
        ASSERT_TRUE(program.access.REC_LOCK(reg, 5));
        reg.put("EMAIL", Value(std::string("joao@exemplo.com.br")));
        reg.unlock();
    }
    program.access.close(9);
    run(2, {"11144477735", keys::kEnter, "Recibo", keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, "s", "s",
            keys::kEnter, "n"});
    EXPECT_EQ(program.email.draft.CEMAIL_ENV, "joao@exemplo.com.br");
    EXPECT_EQ(program.email.draft.CASSUNTO, "Recibo");
    const std::vector<std::string> sender = new_errors();
    ASSERT_EQ(sender.size(), 1u);
    EXPECT_EQ(sender[0].rfind("Email do remetente inválido na configuração", 0), 0u) << sender[0];

    // A recipient that is not an address.
    run(2, {keys::kEnter, keys::ctrl_letter('Y'), "joao@", keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter,
            keys::kEnter, "s", "s", keys::kEnter, "n"});
    const std::vector<std::string> recipient = new_errors();
    ASSERT_EQ(recipient.size(), 1u);
    EXPECT_EQ(recipient[0].rfind("Endereço para enviar inválido: joao@", 0), 0u) << recipient[0];

    // A CPF registered in no folder is refused where it was typed.
    run(2, {keys::ctrl_letter('Y'), "52998224725", keys::kEnter, keys::kEsc});
    const std::vector<std::string> unknown = new_errors();
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_NE(unknown[0].find("O contribuinte não foi localizado em nenhum das pastas"), std::string::npos);
    EXPECT_EQ(program.email.draft.CEMAIL_ENV, "joao@") << "the draft keeps what was prepared before";
}
