// The online services opened in a browser for a chosen client: the authority's e-CAC (9)
// and the social-security income statement (10); and the refund-state page of the list of
// refunds corrected.
#include <string>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/text.h"
#include "shell/commands.h"
#include "shell/declaration_hooks.h"
#include "shell/environment.h"
#include "shell/program.h"
#include "ui/prompts.h"
#include "utilities/portals.h"

namespace tarvo {

utilities::PortalSettings portal_settings() {
    utilities::PortalSettings s;
    if (const auto host = env("TARVO_ECAC"); host && !trim(*host).empty()) s.ecac_host = trim(*host);
    if (const auto host = env("TARVO_PREVIDENCIA"); host && !trim(*host).empty()) s.prev_host = trim(*host);
    if (const auto running = env("TARVO_WEBDRIVER"); running && !trim(*running).empty()) s.driver_url = trim(*running);
    if (const auto driver = env("TARVO_CHROMEDRIVER"); driver && !trim(*driver).empty()) s.driver_program = trim(*driver);
    if (const auto browser = env("TARVO_CHROMIUM"); browser && !trim(*browser).empty()) s.browser_binary = trim(*browser);
    while (!s.ecac_host.empty() && s.ecac_host.back() == '/') s.ecac_host.pop_back();
    while (!s.prev_host.empty() && s.prev_host.back() == '/') s.prev_host.pop_back();
    return s;
}

namespace {

utilities::PortalEnv portal_env(Program& p, int command, const utilities::ClientPortalData& client) {
    utilities::PortalEnv env(p.op);
    env.ui = p.ui;
    env.settings = portal_settings();
    env.command = command;
    env.birth = client.birth;
    env.expiry = client.expiry;
    env.today = today();
    const std::string cpf = client.cpf;
    env.ask_codes = [&p](utilities::AccessCodes& codes) {
        if (!p.ui) return false;
        Value password(pad_right(codes.password, 15)), code(pad_right(codes.code, 12)), expiry(codes.expiry);
        if (!entry_dialog(*p.ui, "Senha do E-cac",
                          {{"Senha            ", &password, "@S15", ""},
                           {cp("Código de acesso "), &code, "@ 999999999999", ""},
                           {"Validade         ", &expiry, "@D", ""}}))
            return false;
        codes.password = trim(password.text());
        codes.code = trim(code.text());
        codes.expiry = expiry.date();
        return true;
    };
    env.store_codes = [&p, cpf](const utilities::AccessCodes& codes) {
        return utilities::store_access_codes(p.access, cpf, codes);
    };
    return env;
}

}  // namespace

void portal_command(Program& p, int command) {
    run_client_selection(p, command, [&p, command](const std::string& cpf) {
        if (command == 9) {
            (void)ecac_command(p, cpf);
            return;
        }
        const auto client = utilities::client_portal_data(p.access, cpf);
        if (!client) return;
        utilities::PortalEnv env = portal_env(p, command, *client);
        (void)utilities::WEB_PREV(env, client->cpf, client->benefit, client->birth, client->name);
    });
}

bool ecac_command(Program& p, const std::string& cpf) {
    const auto client = utilities::client_portal_data(p.access, cpf);
    if (!client) return false;
    utilities::PortalEnv env = portal_env(p, 9, *client);
    return utilities::WEB_ECAC(env, client->cpf, client->code, client->password);
}

bool form_portal_command(Program& p, int what, const utilities::ClientPortalData& client) {
    // Not the main menu's command: an e-CAC without codes offers the page that makes them.
    utilities::PortalEnv env = portal_env(p, p.OPCAO_1, client);
    if (what == 1) return utilities::WEB_ECAC(env, client.cpf, client.code, client.password);
    return utilities::WEB_PREV(env, client.cpf, client.benefit, client.birth, client.name);
}

bool refund_state_command(Program& p, const std::string& cpf, Date birth, double refund) {
    utilities::ClientPortalData client;
    client.cpf = cpf;
    client.birth = birth;
    utilities::PortalEnv env = portal_env(p, p.OPCAO_1, client);
    return utilities::refund_state(env, cpf, refund);
}

}  // namespace tarvo
