#include "utilities/portals.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "core/cp850.h"
#include "core/text.h"
#include "declarations/data_tables.h"
#include "store/access.h"
#include "store/open_table.h"
#include "store/table.h"
#include "ui/msgbox.h"
#include "utilities/client_gate.h"
#include "utilities/webdriver.h"

namespace tarvo::utilities {

namespace {

using json = nlohmann::json;

// Fixed scripts: the data they work on always comes as arguments.
constexpr const char* kReadyState = "return document.readyState;";
constexpr const char* kScreenSize = "return [window.screen.availWidth, window.screen.availHeight];";
constexpr const char* kFocus = "arguments[0].focus(); return true;";
constexpr const char* kSubmitForm =
    "var f = arguments[0].form; if (!f) { return false; } "
    "if (typeof f.requestSubmit === 'function') { f.requestSubmit(); } else { f.submit(); } return true;";

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

// The box titled "Erro em " + the routine's name.
void routine_error(PortalEnv& env, const std::string& routine, const std::vector<std::string>& lines) {
    if (env.ui) {
        (void)AVISOSN(*env.ui, lines, 0, {}, "Erro em " + routine);
        return;
    }
    env.op.error("Erro em " + routine + ": " + joined(lines));
}

// A driver's reason (UTF-8) as shown (code page 850).
std::string shown(const std::string& utf8) { return utf8_to_cp850(utf8).text; }

struct Field {
    const char* name;
    std::string value;  // code page 850
};

// One page of a service in the browser.
class Page {
public:
    Page(PortalEnv& env, std::string routine) : env_(env), routine_(std::move(routine)) {}
    ~Page() {
        // A visible browser stays with the operator (its session is detached from the
        // driver); a headless one ends with its session.
        if (driver_ && env_.settings.headless) (void)driver_->delete_session();
    }

    // The driver, a session, the page loaded. False after telling why.
    bool open(const std::string& url) {
        std::string base = env_.settings.driver_url;
        if (base.empty()) {
            if (!process_.start(env_.settings.driver_program)) return fail(process_.error());
            base = process_.url();
        }
        driver_ = std::make_unique<WebDriver>(base);
        SessionOptions options;
        options.headless = env_.settings.headless;
        options.browser_binary = env_.settings.browser_binary;
        if (!driver_->new_session(options))
            return fail("o navegador não foi aberto (" + driver_->error() + ")");
        if (!driver_->navigate(url)) return fail(driver_->error());
        return wait_loaded();
    }

    // While the page loads: steps of 0.2 s, then 0.1 s more.
    bool wait_loaded() {
        const auto until = std::chrono::steady_clock::now() + env_.settings.load_wait;
        for (;;) {
            const auto state = driver_->execute(kReadyState);
            if (!state) return fail(driver_->error());
            if (*state == "\"complete\"") break;
            if (std::chrono::steady_clock::now() >= until) return fail("a página não terminou de carregar");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return true;
    }

    // The form named `name` (empty: the page's first form); "Form nao encontrado" when absent.
    std::optional<std::string> form(const std::string& name) {
        auto f = driver_->find(name.empty() ? std::string("form") : name_selector(name, "form"));
        if (!f) {
            routine_error(env_, routine_, {"Form nao encontrado"});
            return std::nullopt;
        }
        return f;
    }

    std::optional<std::string> element(const std::string& name, const std::string& within) {
        auto e = driver_->find(name_selector(name), within);
        if (!e) {
            fail(cp("o campo \"") + name + cp("\" não está na página (a página mudou?)"), false);
            return std::nullopt;
        }
        return e;
    }

    // Each field cleared and typed (as keys: never inside a script).
    bool fill(const std::string& within, const std::vector<Field>& fields) {
        for (const Field& f : fields) {
            const auto e = element(f.name, within);
            if (!e) return false;
            if (!driver_->clear(*e) || !driver_->send_keys(*e, cp850_to_utf8(f.value))) return fail(driver_->error());
        }
        return true;
    }

    bool focus(const std::string& name, const std::string& within) {
        const auto e = element(name, within);
        if (!e) return false;
        if (!driver_->execute(kFocus, "[" + WebDriver::element_arg(*e) + "]")) return fail(driver_->error());
        return true;
    }

    // The window as large as the screen less 30 pixels.
    bool size_to_screen() {
        const auto size = driver_->execute(kScreenSize);
        if (!size) return fail(driver_->error());
        const json v = json::parse(*size, nullptr, false);
        if (v.is_discarded() || !v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            return fail("o navegador não informou o tamanho da tela");
        Rect r;
        r.width = std::max(200, v[0].get<int>() - 30);
        r.height = std::max(200, v[1].get<int>() - 30);
        if (!driver_->set_window_rect(r)) return fail(driver_->error());
        return true;
    }

    bool to_front() {
        if (!driver_->focus_window()) return fail(driver_->error());
        return true;
    }

    // The page is ready for the operator.
    bool filled() {
        if (env_.on_filled) env_.on_filled(*driver_);
        return true;
    }

    bool submit(const std::string& field, const std::string& within) {
        const auto e = element(field, within);
        if (!e) return false;
        const auto done = driver_->execute(kSubmitForm, "[" + WebDriver::element_arg(*e) + "]");
        if (!done) return fail(driver_->error());
        if (*done != "true") return fail(cp("o formulário da página não foi encontrado"), false);
        settle();
        return true;
    }

    // After a submit: waits (bounded) while the next page loads. The old page may answer
    // first or not at all while it goes; either way the operator now has the window.
    void settle() {
        const auto until = std::chrono::steady_clock::now() + env_.settings.load_wait;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const auto state = driver_->execute(kReadyState);
            if (state && *state == "\"complete\"") break;
        } while (std::chrono::steady_clock::now() < until);
    }

private:
    // Tells the operator why the page could not be filled; false. `utf8`: the reason came
    // from the driver.
    bool fail(const std::string& why, bool utf8 = true) {
        routine_error(env_, routine_,
                      {cp("Não foi possível abrir ou preencher a página no navegador:"), utf8 ? shown(why) : why});
        return false;
    }

    PortalEnv& env_;
    std::string routine_;
    DriverProcess process_;
    std::unique_ptr<WebDriver> driver_;
};

char yes_no_cancel(PortalEnv& env, const std::vector<std::string>& lines, const std::string& title) {
    if (env.ui) return AVISOSN(*env.ui, lines, 3, {}, title)[0];
    return env.op.ask_yes_no_cancel(joined(lines));
}

bool yes(PortalEnv& env, const std::vector<std::string>& lines) { return env.op.ask_yes_no(joined(lines)) == 'S'; }

std::string date_text(Date d) { return d.empty() ? std::string() : DTOC(d); }

bool login_page(PortalEnv& env, const std::string& cpf, const std::string& code, const std::string& password) {
    Page page(env, "WEB_ECAC");
    if (!page.open(env.settings.ecac_host + portal::kLoginPath)) return false;
    const auto form = page.form("");
    return form && page.fill(*form, {{"NI", cpf}, {"CodigoAcesso", code}, {"Senha", password}}) && page.to_front() &&
           page.filled();
}

bool new_code_page(PortalEnv& env, const std::string& cpf) {
    Page page(env, "WEB_ECAC");
    if (!page.open(env.settings.ecac_host + portal::kNewCodePath)) return false;
    const auto form = page.form("frmPrincipal");
    return form && page.fill(*form, {{"txtCPF", cpf}, {"txtDtNascimento", date_text(env.birth)}}) &&
           page.size_to_screen() && page.to_front() && page.focus("txtCaptcha", *form) && page.filled();
}

bool refund_page(PortalEnv& env, const std::string& cpf) {
    Page page(env, "WEB_ECAC");
    if (!page.open(env.settings.ecac_host + portal::kRefundPath)) return false;
    const auto form = page.form("Situacao");
    return form && page.fill(*form, {{"CPF", cpf}, {"data_nascimento", date_text(env.birth)}}) &&
           page.size_to_screen() && page.to_front() && page.focus("txtTexto_captcha_serpro_gov_br", *form) &&
           page.filled();
}

}  // namespace

bool WEB_ECAC(PortalEnv& env, const std::string& cpf_in, const std::string& code_in, const std::string& password_in) {
    const std::string cpf = trim(cpf_in);
    std::string code = trim(code_in), password = trim(password_in);
    if (env.refund_list) return refund_page(env, cpf);
    if (code.empty() && password.empty()) {
        if (env.command == 9) {
            const char answer = yes_no_cancel(env,
                                              {cp("Contribuinte sem a senha e o código de acesso!"),
                                               cp("Sim = Criar a senha e o código."),
                                               cp("Não = Digitar a senha e o código já existentes"),
                                               "Cancelar = Sair sem acessar Ecac"},
                                              "Senha do E-cac");
            if (answer == 'S') return new_code_page(env, cpf);
            if (answer != 'N') return false;
            AccessCodes typed;
            typed.expiry = env.expiry;
            if (!env.ask_codes || !env.ask_codes(typed)) return false;
            typed.code = trim(typed.code);
            typed.password = trim(typed.password);
            // A failed store has been told; the page still opens with what was typed.
            if (env.store_codes) (void)env.store_codes(typed);
            code = typed.code;
            password = typed.password;
            env.expiry = typed.expiry;
            if (code.empty() && password.empty()) return new_code_page(env, cpf);
            return login_page(env, cpf, code, password);
        }
        if (!yes(env, {cp("Deseja gerar um código de acesso no E-cac?")})) return false;
        return new_code_page(env, cpf);
    }
    if (!env.expiry.empty() && env.expiry < env.today) {
        if (!yes(env, {cp("A código de acesso está vencido desde ") + DTOC(env.expiry), cp("Deseja criar um novo código? ")}))
            return false;
        return new_code_page(env, cpf);
    }
    return login_page(env, cpf, code, password);
}

bool WEB_PREV(PortalEnv& env, const std::string& cpf_in, const std::string& benefit_in, Date birth, const std::string& name) {
    const std::string benefit = trim(benefit_in);
    if (benefit.empty()) {
        env.op.message(cp("Para acessar a Previdência é necessário ter \no número do benefício preenchido na tela F11"));
        return false;
    }
    Page page(env, "WEB_PREV");
    if (!page.open(env.settings.prev_host + portal::kStatementPath)) return false;
    return page.fill({}, {{"inputNumeroBeneficio", benefit},
                          {"inputDataNascimento", date_text(birth)},
                          {"inputNomeBeneficiario", substr(trim(name), 1, 40)},
                          {"inputCpf", trim(cpf_in)}}) &&
           page.to_front() && page.focus("reCaptcha", {}) && page.filled() && page.submit("inputCpf", {});
}

bool refund_state(PortalEnv& env, const std::string& cpf, double refund) {
    if (!(refund > 0)) {
        env.op.message(cp("Contribuinte sem Restituição!"));
        return false;
    }
    env.refund_list = true;
    return WEB_ECAC(env, cpf, {}, {});
}

std::optional<ClientPortalData> client_portal_data(store::Access& access, const std::string& cpf) {
    store::OpenTable reg(access, 9);
    if (!reg) return std::nullopt;
    store::Table& t = *reg.get();
    const std::size_t order = t.order();
    t.set_order(1);
    std::optional<ClientPortalData> out;
    if (t.seek(Value(declarations::stored_cpf(cpf)))) {
        ClientPortalData d;
        d.cpf = trim(t.get("CPF").text());
        d.name = trim(t.get("NOMECONTR").text());
        d.code = trim(t.get("CODACESSO").text());
        d.password = trim(t.get("SENACESSO").text());
        d.benefit = trim(t.get("NROBEN1").text());
        d.birth = t.get("NASCIMENTO").date();
        d.expiry = t.get("VALIDSENA").date();
        out = d;
    }
    t.set_order(order);
    return out;
}

bool store_access_codes(store::Access& access, const std::string& cpf, const AccessCodes& codes) {
    Operator& op = access.op();
    store::OpenTable reg(access, 9);
    if (!reg) return false;
    store::Table& t = *reg.get();
    const std::size_t order = t.order();
    t.set_order(1);
    bool ok = false;
    if (!t.seek(Value(declarations::stored_cpf(cpf)))) {
        op.error(cp("CPF não encontrado nessa pasta"));
    } else if (declarations::ClientLock held; lock_for_register_write(access, t, held)) {
        t.put("CODACESSO", Value(codes.code));
        t.put("SENACESSO", Value(codes.password));
        t.put("VALIDSENA", Value(codes.expiry));
        t.commit();
        t.unlock();
        ok = true;
    }
    t.set_order(order);
    return ok;
}

}  // namespace tarvo::utilities
