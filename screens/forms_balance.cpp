// Screen 10: the cash-flow balance with its detail lists; screen 11: the office data of the
// client with the notices and personal notes.
#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/picture.h"
#include "core/text.h"
#include "entry/browse.h"
#include "entry/field_checks.h"
#include "screens/forms.h"
#include "screens/screen_env.h"
#include "model/declaration.h"
#include "store/table.h"
#include "tax/annual.h"
#include "tax/balance.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

constexpr int kRight = 40;

double despesas_lancadas(const Declaration& d) {
    const auto& s = d.sum;
    if (tax::simplified(d))
        return answer_letter(d.reg.SO_SIMPLES) == 'S' ? s.DESPADRAO + d.tax.DESPSIMP : s.DESPDECLA + s.I13_09 + s.I13_18;
    return s.DESPDECLA + s.I13_09 + s.I13_12 + s.I13_18;
}

// MOS_BALAN's computation: the balance again.
void balance_again(FormRun& f) { tax::VE_SALDO(f.d); }

// ---------------------------------------------------------------- detail lists

void add_line(std::vector<tax::DetailLine>& lines, const Declaration& d, const std::string& label, double value) {
    if (!(to_cents(value) > 0)) return;
    lines.push_back({label, value, ROUND(safe_div(value, d.tax.DESPESA) * 100.0, 2), ROUND(safe_div(value, d.tax.RECEITA) * 100.0, 2)});
}

std::vector<tax::DetailLine> detail_lines(const Declaration& d, int which) {
    const auto& s = d.sum;
    const auto& r = d.reg;
    const auto& x = d.tax;
    std::vector<tax::DetailLine> out;
    const auto add = [&](const char* label, double v) { add_line(out, d, cp(label), v); };
    switch (which) {
        case 1:
            add("Rend. P.Jurídica do Titular", s.I13_01);
            add("Rend. P.Jurídica dos Dependentes", s.I13_02);
            add("Rend. P.Física/Exterior do Titular", s.I13_03 + s.I13_49);
            add("Rend. P.Física/Exterior dos Dependentes", s.I13_04 + s.I13_50);
            add("Rend. Acumulados do Titular", s.I13_05);
            add("Rend. Acumulados dos Dependentes", s.I13_06);
            add("Resultado tributável da Atividade Rural", s.I13_07);
            break;
        case 2:
            for (const auto& [name, label] : exempt_items()) add_line(out, d, label, d.get(name).number());
            break;
        case 3:
            for (const auto& [name, label] : exclusive_items()) add_line(out, d, label, d.get(name).number());
            break;
        case 4:
            add("Lucros em Renda Variável", s.LUCRRVA);
            add("Prejuízos em Renda Variável", s.PREJRVA);
            break;
        case 5:
            add("Base de cálculo do cônjuge", r.I13_1C);
            add("Imposto pago pelo cônjuge", r.I13_4C);
            add("Rendimentos isentos do cônjuge", r.I13_2C);
            add("Rend. tributação exclusiva do cônjuge", r.I13_3C);
            add("Rend. exigibilidade suspensa do cônjuge", r.I13_5C);
            add("Resultado do cônjuge", r.I9_2);
            add("Saldo do cônjuge", r.I9_3);
            break;
        case 6:
            add("Entradas de Ganho de Capital", s.ENTRADGP);
            add("Abatimento isento/tributado", s.ISENTNAO);
            add("Custo dos bens baixados", s.CUSTOANT);
            add("Custo no ano dos bens", s.CUSTOANO);
            add("Imposto de Ganho de Capital", s.I13_46);
            add("Ganho de Capital diferido", s.I13_48);
            break;
        case 7:
            add("Bens e direitos em 31/12/2019", s.I13_39);
            add("Bens e direitos em 31/12/2020", s.I13_40);
            add("Dívidas em 31/12/2019", s.I13_41);
            add("Dívidas em 31/12/2020", s.I13_42);
            add("Aumento patrimonial", x.I10_1);
            add("Redução patrimonial", x.I10_2);
            add("Empréstimos", s.EMPREST);
            break;
        case 8:
            add("Imposto pago na declaração", s.I13_35);
            add("Imposto de Ganho de Capital", s.I13_46);
            add("Imposto de Renda Variável", s.I13_47);
            add("Ganho de Capital diferido", s.I13_48);
            add("Impostos de anos anteriores", s.IMPOANTER);
            break;
        case 9: {
            if (tax::simplified(d)) {
                add("Desconto simplificado", s.DESPADRAO);
            } else {
                add("Previdência oficial", s.I13_09);
                add("Previdência oficial no RRA", s.I13_10);
                add("Previdência privada", s.I13_11);
                add("Dependentes", s.I13_12);
                add("Livro caixa", s.I13_18);
            }
            for (const tax::DetailLine& l : tax::POERESTO(d)) out.push_back(l);
            break;
        }
        default: break;
    }
    return out;
}

const char* kDetailTitle[] = {"",
                              "Rendimentos tributáveis",
                              "Rendimentos isentos",
                              "Rendimentos de tributação exclusiva",
                              "Renda variável",
                              "Cônjuge",
                              "Ganhos de capital",
                              "Variação patrimonial",
                              "Impostos pagos",
                              "Despesas lançadas"};

void show_details(ScreenEnv& env, int which) {
    const std::vector<tax::DetailLine> lines = detail_lines(env.d, which);
    if (lines.empty()) {
        env.op().message(cp("Não há valores para detalhar."));
        return;
    }
    RowsSource source({"DESCRICAO", "VALORDOC", "PERCDESP", "PERCRECE"});
    for (const auto& l : lines)
        source.add_row({Value(l.description), Value(l.value), Value(l.of_spending), Value(l.of_income)});
    Browse b(env.ui, source);
    b.title = cp(kDetailTitle[which]);
    b.columns = {browse_column(cp("Descrição"), "DESCRICAO", "", 40), browse_column("Valor", "VALORDOC", kMoney, 14),
                 browse_column("% Desp.", "PERCDESP", "@E 9999.99", 8), browse_column("% Rec.", "PERCRECE", "@E 9999.99", 8)};
    b.top = 4;
    b.left = 2;
    b.bottom = std::min(22, 4 + int(lines.size()) + 4);
    b.right = 77;
    b.start_at_top = true;
    b.run();
}

}  // namespace

// ---------------------------------------------------------------- the balance

FormDef balance_form() {
    FormDef f = screen_form("balance", cp("BALANÇO"));
    f.locals = {{"cConfere", Value(std::string(" "))}};
    f.texts.push_back({0, 8, "R E C E I T A S", 3});
    f.texts.push_back({0, kRight + 8, "D E S P E S A S", 3});
    using Expr = std::function<Value(FormRun&)>;
    const auto num = [](auto fn) -> Expr { return [fn](FormRun& r) { return Value(fn(r.d)); }; };
    struct Line {
        const char* label;
        std::string name;
        Expr expr;
    };
    const std::vector<Line> receipts = {
        {"Rend. tributável - AltF1", "I13_08", {}},
        {"Rendimento isento  AltF2", "I13_44", {}},
        {"Rend.tribu. fonte  AltF3", "fonte", num([](const Declaration& d) { return d.sum.I13_45 - d.sum.I4_03 + d.sum.I13_34; })},
        {"Renda Variável     AltF4", "LUCRRVA", {}},
        {"Result. Cônjuge    AltF5", "I9_2", {}},
        {"Saldo do Cônjuge   AltF5", "I9_3-I9_2", num([](const Declaration& d) { return d.reg.I9_3 - d.reg.I9_2; })},
        {"Empréstimos        AltF7", "EMPREST", {}},
        {"Empréstimos Ativ.Rural ", "EMPRUR", {}},
        {"Entradas G.Capital AltF6", "ENTRADGP", {}},
        {"Abat.Isento/Trib.  AltF6", "-ISENTNAO", num([](const Declaration& d) { return -d.sum.ISENTNAO; })},
        {"Redução Patrimonio AltF7", "I10_2", {}},
        {"Exigibilidade suspensa ", "EXGSUSP", {}},
        {"Outras receitas        ", "", {}},
        {"Ganho Cap. Diferido    ", "G", num([](const Declaration& d) { return answer_letter(d.reg.SOMAG) == 'N' ? 0.0 : d.sum.VALFUTUR; })},
        {"Total das RECEITAS.....", "RECEITA", {}},
        {"Valor a receber futuro ", "VALFUTUR", {}}};
    int row = 1;
    for (const Line& l : receipts) {
        f.texts.push_back({row, 0, cp(l.label), row == 15 ? 3 : 1});
        if (!l.name.empty()) f.shows.push_back({row, 24, l.name, kMoney, 0, l.expr, row == 15 ? 3 : 2});
        ++row;
    }
    const std::vector<Line> spending = {
        {"Impostos no ano    AltF8", "impostos", num([](const Declaration& d) { return d.sum.I13_35 + d.sum.I13_46 + d.sum.I13_47 + d.sum.I13_48; })},
        {"Imposto de anos anteri.", "", {}},
        {"Despesas lançadas  AltF9", "lancadas", num(despesas_lancadas)},
        {"Perda R.Variável   AltF4", "PREJRVA", {}},
        {"Custo p/manter os bens ", "", {}},
        {"Perdas na venda de Bens", "", {}},
        {"Prejuízo na Ativ. Rural", "PREJRUR", {}},
        {"Amortiz. Dívidas Rurais", "AMORUR", {}},
        {"Custo Bem Baixado  AltF6", "CUSTOANT", {}},
        {"Custo no ano Bem   AltF6", "CUSTOANO", {}},
        {"Aumento Patrimonio AltF7", "I10_1", {}},
        {"Gastos usuais          ", "", {}},
        {"Total das DESPESAS.....", "DESPESA", {}},
        {" Renda média mensal    ", "media", num([](const Declaration& d) { return ROUND(d.tax.RECEITA / 12, 2); })},
        {" Saldo mensal médio    ", "saldo", num([](const Declaration& d) { return ROUND(d.reg.SALDO / 12, 2); })}};
    row = 1;
    for (const Line& l : spending) {
        f.texts.push_back({row, kRight, cp(l.label), row == 13 ? 3 : 1});
        if (!l.name.empty()) f.shows.push_back({row, kRight + 24, l.name, kMoney, 0, l.expr, row == 13 ? 3 : 2});
        ++row;
    }
    f.shows.push_back({17, 0, "saldo label", "", 12, [](FormRun& r) {
                           return Value(cp(r.d.reg.SALDO < 0 ? "Déficit de  " : "   Saldo de "));
                       }, 3});
    f.shows.push_back({17, 12, "INDGAS", "@E 999.99", 7, {}, 3});
    f.texts.push_back({17, 20, "%"});
    f.texts.push_back({17, 24, "Saldo:"});
    f.shows.push_back({17, 31, "SALDO", "@E 999,999,999.99", 0, {}, 3});
    f.texts.push_back({17, 50, "Tempo gasto:"});
    f.shows.push_back({17, 63, "tempo", "", 9, [](FormRun& r) {
                           const int s = screen_env(r).services.seconds_worked();
                           const auto two = [](int v) { return std::string(1, char('0' + v / 10)) + char('0' + v % 10); };
                           return Value(two(std::min(99, s / 3600)) + ":" + two(s / 60 % 60) + ":" + two(s % 60));
                       }});
    f.texts.push_back({19, 0, cp("Só desconto padrão (S/N):")});
    f.texts.push_back({19, 30, "Alerta em %:"});
    f.texts.push_back({19, 48, "Valor a cobrar:"});
    f.texts.push_back({20, 0, "Soma o valor futuro (S/N):"});
    f.texts.push_back({20, 30, "Conferir (S/N/A):"});

    const auto repaint = [](FormRun& r) { balance_again(r); };
    FormField so{"SO_SIMPLES", 19, 26, "@!"};
    so.hint = cp("Se S o BALANÇO usa como despesa só desconto padrão. Se N usa todas lançadas");
    so.after = repaint;
    FormField outrec{"OUTREC", 13, 24, kMoney};
    outrec.hint = cp("Informe receitas não previstas ou valor p/compensar despesas.");
    outrec.after = repaint;
    FormField somag{"SOMAG", 20, 27, "@!"};
    somag.hint = cp("Informe com S (sim) ou N (não) deseja a soma desse valor como receita.");
    somag.when = [](FormRun& r) { return to_cents(r.d.sum.VALFUTUR) != 0; };
    somag.after = repaint;
    FormField anter{"IMPOANTER", 2, kRight + 24, kMoney};
    anter.hint = cp("Impostos pagos p/ Receita em 20") + "20" + cp(" como IRPF, G.Capital atrasado, etc");
    anter.after = repaint;
    FormField despnao{"DESPNAO", 5, kRight + 24, kMoney};
    despnao.hint = cp("Tecle Ctrl Enter para editar as despesas para a manutenção dos bens.");
    despnao.after = repaint;
    FormField prejven{"PREJVEN1", 6, kRight + 24, kMoney};
    prejven.hint = cp("Informe os prejuízos na vendas bens de pequeno valor que não tenha feito Ganho de Capital.");
    prejven.after = repaint;
    FormField outrdes{"OUTRDES", 12, kRight + 24, kMoney};
    outrdes.hint = cp("Informe valor de gastos usuais para sua manutenção.");
    outrdes.after = repaint;
    FormField alerta{"INDALERTA", 19, 43, "@z 99"};
    alerta.hint = cp("Informe o percentual para o alerta.");
    alerta.after = repaint;
    FormField valorec{"VALOREC", 19, 64, "@Ez 99,999,999.99"};
    valorec.hint = cp("Informe o valor a ser cobrado por essa declaração.");
    FormField confere{"cConfere", 20, 48, "@!"};
    confere.hint = cp("Digite S para conferir, N para Não ou A para conferência automática.");
    confere.valid = [](FormRun& r, Get&) {
        // FAZCONF.
        const char c = r.flag("cConfere");
        Operator& op = r.op();
        if (c == ' ' || c == 'N') return true;
        if (c == 'S') {
            if (!screen_env(r).services.confere(2))
                op.message(cp("A conferência da declaração não está disponível nesta versão."));
            return true;
        }
        if (c == 'A') {
            screen_env(r).CCONFERE = "A";
            op.message(cp("A declaração passa ser conferida automaticamente ao passar nessa tela"));
            return true;
        }
        op.error(cp("Informe com 'S'(Sim) ou 'N'(Não) ou 'A'(Automático)\npara verificar pendências e conferir a declaração.   "));
        return false;
    };
    f.fields = {so, outrec, somag, anter, despnao, prejven, outrdes, alerta, valorec, confere};
    return f;
}

int run_balance(ScreenEnv& env) {
    Declaration& d = env.d;
    Ui& ui = env.ui;
    tax::CALC(d, 1, 0);
    tax::CALC(d, 2, 0);
    tax::FI10_1(d);
    tax::FDE_TUDO(d);
    tax::CALC(d, 7, 0);
    if (env.CCONFERE == "A") env.services.confere(3);
    FormRun f(env, balance_form());
    for (int n = 1; n <= 9; ++n) f.keep_keys.push_back(keys::alt_function_key(n));
    f.open(10);
    // Ctrl+Enter in the living costs, Alt+F1 ... Alt+F9 the detail lists: this screen's own
    // keys, released when it is left.
    std::vector<int> bound;
    for (int n = 1; n <= 9; ++n) {
        const int key = keys::alt_function_key(n);
        ui.input.push_key(key, [&env, n](int) { show_details(env, n); });
        bound.push_back(key);
    }
    ui.input.push_key(keys::kCtrlEnter, [&](int) {
        if (!ui.active_get || UPPER(ui.active_get->name) != "DESPNAO") return;
        // POEDESP: the monthly living costs, then their yearly total.
        const ListReturn r = env.services.run_list(env, 15, 0);
        if (!r.available) {
            env.op().error(cp("A lista de despesas mensais não está disponível nesta versão."));
            return;
        }
        d.sum.DESPNAO = tax::TOTALDESP(d);
        tax::VE_SALDO(d);
        ui.active_get->update_buffer();
        f.paint();
    });
    bound.push_back(keys::kCtrlEnter);
    int key = 0;
    try {
        key = form_loop(f, [](FormRun& r, const FormRead&) {
            balance_again(r);
            return true;
        });
    } catch (...) {
        for (int k : bound) ui.input.pop_key(k);
        throw;
    }
    for (int k : bound) ui.input.pop_key(k);
    return key;
}

// ---------------------------------------------------------------- office data

namespace {

// VE_STAT: the status code and its description.
bool VE_STAT(FormRun& f) {
    std::string code = trim(f.get("ESTATUS").number() == 0 ? std::string() : std::to_string(int(f.number("ESTATUS"))));
    std::string text;
    CodeTable t;
    t.table = 66;
    t.code_field = "cod";
    t.text_field = "DESCRICAO";
    t.title = "Status";
    t.columns = {browse_column(cp("Cód"), "cod", "99", 4), browse_column(cp("Descrição"), "DESCRICAO", "", 30)};
    if (code.empty()) {
        f.locals["STATUS_TEXTO"] = Value(std::string());
        return true;
    }
    if (!lookup_code(f.env, t, code, text)) return true;
    f.set("ESTATUS", Value(VAL(code)));
    f.locals["STATUS_TEXTO"] = Value(text);
    return true;
}

// The notices, then the personal notes. Answers the key that ended them (0 when the lists
// are not part of this build).
int notices_then_notes(ScreenEnv& env) {
    env.state.OPCIR_1 = 62;
    ListReturn r = env.services.run_list(env, 11, 0);
    if (!r.available) return 0;
    if (r.leave || env.next_screen || r.key == keys::kEsc || (is_screen_key(r.key) && !r.to_notes && r.key != keys::kTab))
        return r.key;
    env.state.OPCIR_1 = 63;
    r = env.services.run_list(env, 11, 2);
    return r.available ? r.key : 0;
}

}  // namespace

FormDef office_form() {
    FormDef f = screen_form("office", cp("DADOS DO ESCRITÓRIO, AVISOS E NOTAS"));
    f.locals = {{"STATUS_TEXTO", Value(std::string())}};
    f.texts.push_back({0, 0, "Status:"});
    f.shows.push_back({0, 11, "STATUS_TEXTO", "", 30});
    f.texts.push_back({0, 43, "Empresa:"});
    f.texts.push_back({1, 0, "DDD:"});
    f.texts.push_back({1, 11, "Celular:"});
    f.texts.push_back({1, 32, cp("Escritório:")});
    f.texts.push_back({1, 56, cp("Secretária:")});
    f.texts.push_back({2, 0, cp("Última venda residência:")});
    f.texts.push_back({2, 38, cp("Última venda imóvel:")});
    f.texts.push_back({3, 0, "Senha e-CAC:"});
    f.texts.push_back({3, 30, cp("Código:")});
    f.texts.push_back({3, 52, "Validade:"});
    f.texts.push_back({4, 0, cp("Benefício titular:")});
    f.texts.push_back({4, 33, "dependente:"});
    FormField status{"ESTATUS", 0, 8, "99"};
    status.valid = [](FormRun& r, Get&) { return VE_STAT(r); };
    f.fields = {status,
                {"EMPRESA", 0, 52, "@S25"},
                {"DDDFAX", 1, 5, "@R ##99"},
                {"TELCELU", 1, 20, "@R #9999-9999"},
                {"TELESCR", 1, 44, "@R #9999-9999"},
                {"TELSECR", 1, 68, "@R #9999-9999"},
                {"ULTRESI", 2, 25, "@D"},
                {"ULTIMOV", 2, 59, "@D"},
                {"SENACESSO", 3, 13, ""},
                {"CODACESSO", 3, 38, "@ 999999999999"},
                {"VALIDSENA", 3, 62, "@D"},
                {"NROBEN1", 4, 19, "@ 99999999999"},
                {"NROBEN2", 4, 45, "@ 99999999999"}};
    return f;
}

int run_office(ScreenEnv& env) {
    Ui& ui = env.ui;
    FormRun f(env, office_form());
    f.open(11);
    VE_STAT(f);
    f.paint_values();
    form_hint(ui, cp("Ctrl enter na SENHA acessa o e-Ecac. Ctrl Enter Nro do Benefício acessa o INSS"));
    // The notices first.
    env.state.OPCIR_1 = 62;
    const ListReturn notices = env.services.run_list(env, 11, 0);
    if (notices.available && (notices.leave || env.next_screen || is_hot_key(notices.key) || notices.key == keys::kAltT))
        return notices.key;
    env.state.OPCIR_1 = 62;
    ui.input.push_key(keys::kCtrlEnter, [&](int) {
        if (!ui.active_get) return;
        const std::string name = UPPER(ui.active_get->name);
        const int what = name == "SENACESSO" || name == "CODACESSO" ? 1 : name == "NROBEN1" || name == "NROBEN2" ? 2 : 0;
        if (what == 0) return;
        if (!env.services.access_site(what))
            env.op().message(cp("O acesso aos serviços da Receita e do INSS não está disponível nesta versão."));
    });
    int key = 0;
    try {
        key = form_loop(f, [](FormRun&, const FormRead&) { return false; });
    } catch (...) {
        ui.input.pop_key(keys::kCtrlEnter);
        throw;
    }
    ui.input.pop_key(keys::kCtrlEnter);
    // Esc, a hot key, PgDn, PgUp and Shift+Tab leave the screen; Enter and Tab go on to the
    // notices and then the personal notes.
    if (env.state.LSAI || key == keys::kEsc || is_hot_key(key) || key == keys::kAltT || key == keys::kPgDn ||
        key == keys::kPgUp || key == keys::kShiftTab)
        return key;
    const int after = notices_then_notes(env);
    return after == 0 ? key : after;
}

}  // namespace tarvo
