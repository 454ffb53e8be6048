// The tax authority's online service (e-CAC) and the social-security income statement,
// opened in a visible browser already filled with the client's data: WEB_ECAC chooses the
// login, the new-access-code or the refund-state page; WEB_PREV the benefit's statement.
// The operator solves the page's captcha and goes on in the browser.
//
// Every failure (no driver, no browser, the page changed, a driver error) is shown to the
// operator with its reason; the routine then returns false. The client's access code and
// password go to the page as typed keys only, never inside a script.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/date.h"
#include "core/operator.h"

namespace tarvo {
class Ui;
namespace store {
class Access;
}
}  // namespace tarvo

namespace tarvo::utilities {

class WebDriver;

// Where the services are and how the browser is reached.
struct PortalSettings {
    std::string ecac_host = "https://cav.receita.fazenda.gov.br";  // the authority's service
    std::string prev_host = "https://www8.dataprev.gov.br";        // the social-security service
    std::string driver_program = "chromedriver";  // started as a child (on PATH, or a path)
    std::string driver_url;                       // not empty: a driver already running there
    std::string browser_binary;                   // empty: the driver's choice
    bool headless = false;                        // tests only
    std::chrono::milliseconds load_wait{std::chrono::seconds(30)};  // at most, for a page to load
};

// The pages' paths on the hosts and the forms' and fields' names.
namespace portal {
inline constexpr const char* kLoginPath = "/autenticacao/login/";
inline constexpr const char* kNewCodePath = "/aplicacoes/ssl/atbhe/codacesso.app/PFCodAcesso.aspx";
inline constexpr const char* kRefundPath = "/Servicos/ConsRest/Atual.app/paginas/index.asp";
inline constexpr const char* kStatementPath = "/irpf01/pages/consultarExtratoIR.xhtml";
}  // namespace portal

// The e-CAC access values typed by the operator (code page 850).
struct AccessCodes {
    std::string code;      // CODACESSO
    std::string password;  // SENACESSO
    Date expiry;           // VALIDSENA
};

struct PortalEnv {
    explicit PortalEnv(Operator& op_in) : op(op_in) {}
    Operator& op;
    Ui* ui = nullptr;  // titled boxes when there is a screen
    PortalSettings settings;
    int command = 0;           // the command being run (9: the main menu's e-CAC access)
    bool refund_list = false;  // called from the list of refunds and taxes corrected
    Date birth;                // the client's NASCIMENTO
    Date expiry;               // the access code's VALIDSENA
    Date today;
    // Asks the password, the code and the expiry; false when the operator gives up.
    std::function<bool(AccessCodes&)> ask_codes;
    // Stores what was typed in the client's record; false when it could not (already told).
    std::function<bool(const AccessCodes&)> store_codes;
    // Called with the browser once a page is filled, before it is handed over (checks).
    std::function<void(WebDriver&)> on_filled;
};

// WEB_ECAC: true when a page was opened and filled. Texts in code page 850.
bool WEB_ECAC(PortalEnv& env, const std::string& cpf, const std::string& code, const std::string& password);

// WEB_PREV: true when the statement's page was opened, filled and submitted.
bool WEB_PREV(PortalEnv& env, const std::string& cpf, const std::string& benefit, Date birth, const std::string& name);

// The refund-state page from the list of refunds: only for a client with a refund
// ("Contribuinte sem Restituição!" otherwise).
bool refund_state(PortalEnv& env, const std::string& cpf, double refund);

// What the portals read of a client's register record (code page 850).
struct ClientPortalData {
    std::string cpf, name, code, password, benefit;
    Date birth, expiry;
};
std::optional<ClientPortalData> client_portal_data(store::Access& access, const std::string& cpf);

// Writes the access code, password and expiry into the client's register record under its
// record lock; false (told to the operator) when the client is missing or the record is held.
bool store_access_codes(store::Access& access, const std::string& cpf, const AccessCodes& codes);

}  // namespace tarvo::utilities
