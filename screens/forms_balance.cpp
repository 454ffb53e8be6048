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
#include "entry/lookups.h"
#include "entry/form_layout.h"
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
    using Expr = std::function<Value(FormRun&)>;
    const auto num = [](auto fn) -> Expr { return [fn](FormRun& r) { return Value(fn(r.d)); }; };
    const auto money = [](std::string name, Expr expr = {}, int colour = 2) {
        return painted(std::move(name), kMoney, 0, std::move(expr), colour);
    };
    // A row of the balance as the tax routine gives it (the printed balance prints the same).
    using R = tax::BalanceRow;
    const auto row = [&money](std::string name, R r, int colour = 2) {
        return money(std::move(name), [r](FormRun& f) { return Value(tax::cash_balance(f.d).row(r)); }, colour);
    };
    const auto repaint = [](FormRun& r) { balance_again(r); };
    FormField so = entry_field("SO_SIMPLES", "@!");
    so.hint = cp("Se S o BALANÇO usa como despesa só desconto padrão. Se N usa todas lançadas");
    so.after = repaint;
    FormField outrec = entry_field("OUTREC", kMoney);
    outrec.hint = cp("Informe receitas não previstas ou valor p/compensar despesas.");
    outrec.after = repaint;
    FormField somag = entry_field("SOMAG", "@!");
    somag.hint = cp("Informe com S (sim) ou N (não) deseja a soma desse valor como receita.");
    somag.when = [](FormRun& r) { return to_cents(r.d.sum.VALFUTUR) != 0; };
    somag.after = repaint;
    FormField anter = entry_field("IMPOANTER", kMoney);
    anter.hint = cp("Impostos pagos p/ Receita em 20") + "20" + cp(" como IRPF, G.Capital atrasado, etc");
    anter.after = repaint;
    FormField despnao = entry_field("DESPNAO", kMoney);
    despnao.hint = cp("Tecle Ctrl Enter para editar as despesas para a manutenção dos bens.");
    despnao.after = repaint;
    FormField prejven = entry_field("PREJVEN1", kMoney);
    prejven.hint = cp("Informe os prejuízos na vendas bens de pequeno valor que não tenha feito Ganho de Capital.");
    prejven.after = repaint;
    FormField outrdes = entry_field("OUTRDES", kMoney);
    outrdes.hint = cp("Informe valor de gastos usuais para sua manutenção.");
    outrdes.after = repaint;
    FormField alerta = entry_field("INDALERTA", "@z 99");
    alerta.hint = cp("Informe o percentual para o alerta.");
    alerta.after = repaint;
    FormField valorec = entry_field("VALOREC", "@Ez 99,999,999.99");
    valorec.hint = cp("Informe o valor a ser cobrado por essa declaração.");
    FormField confere = entry_field("cConfere", "@!");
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
    // Short keys: p SO_SIMPLES, g SOMAG, a INDALERTA, c cConfere.
    apply_layout(f, R"(
        {3}R E C E I T A S{}                         {3}D E S P E S A S
Rend. tributável - AltF1@I13_08.......  Impostos no ano    AltF8@impostos.....
Rendimento isento  AltF2@I13_44.......  Imposto de anos anteri. @IMPOANTER....
Rend.tribu. fonte  AltF3@fonte........  Despesas lançadas  AltF9@lancadas.....
Renda Variável     AltF4@LUCRRVA......  Perda R.Variável   AltF4@PREJRVA......
Result. Cônjuge    AltF5@I9_2.........  Custo p/manter os bens  @DESPNAO......
Saldo do Cônjuge   AltF5@saldo_conj...  Perdas na venda de Bens @PREJVEN1.....
Empréstimos        AltF7@EMPREST......  Prejuízo na Ativ. Rural @PREJRUR......
Empréstimos Ativ.Rural  @EMPRUR.......  Amortiz. Dívidas Rurais @AMORUR.......
Entradas G.Capital AltF6@ENTRADGP.....  Custo Bem Baixado  AltF6@CUSTOANT.....
Abat.Isento/Trib.  AltF6@abatimento...  Custo no ano Bem   AltF6@CUSTOANO.....
Redução Patrimonio AltF7@I10_2........  Aumento Patrimonio AltF7@I10_1........
Exigibilidade suspensa  @EXGSUSP......  Gastos usuais           @OUTRDES......
Outras receitas         @OUTREC.......  {3}Total das DESPESAS.....{} @DESPESA......
Ganho Cap. Diferido     @diferido.....   Renda média mensal     @media........
{3}Total das RECEITAS.....{} @RECEITA......   Saldo mensal médio     @saldo........
Valor a receber futuro  @VALFUTUR.....
@rotulo.....@INDGAS %   Saldo: @SALDO........     Tempo gasto: @tempo...

Só desconto padrão (S/N): @p  Alerta em %: @a   Valor a cobrar: @VALOREC.....
Soma o valor futuro (S/N): @g Conferir (S/N/A): @c
)",
                 {{"I13_08", row("I13_08", R::Taxable)},
                  {"I13_44", row("I13_44", R::Exempt)},
                  {"fonte", row("fonte", R::TaxedAtSource)},
                  {"LUCRRVA", row("LUCRRVA", R::VariableGains)},
                  {"I9_2", row("I9_2", R::SpouseResult)},
                  {"saldo_conj", row("I9_3-I9_2", R::SpouseOther)},
                  {"EMPREST", row("EMPREST", R::Loans)},
                  {"EMPRUR", row("EMPRUR", R::RuralLoans)},
                  {"ENTRADGP", row("ENTRADGP", R::GainEntries)},
                  {"abatimento", row("-ISENTNAO", R::GainAbatement)},
                  {"I10_2", row("I10_2", R::PatrimonyDecrease)},
                  {"EXGSUSP", row("EXGSUSP", R::Suspended)},
                  {"diferido", row("G", R::FutureGains)},
                  {"RECEITA", money("RECEITA", {}, 3)},
                  {"VALFUTUR", money("VALFUTUR")},
                  {"impostos", row("impostos", R::TaxesPaid)},
                  {"lancadas", row("lancadas", R::DeclaredSpending)},
                  {"PREJRVA", row("PREJRVA", R::VariableLosses)},
                  {"PREJRUR", row("PREJRUR", R::RuralLoss)},
                  {"AMORUR", row("AMORUR", R::RuralAmortisation)},
                  {"CUSTOANT", row("CUSTOANT", R::CostBefore)},
                  {"CUSTOANO", row("CUSTOANO", R::CostInYear)},
                  {"I10_1", row("I10_1", R::PatrimonyIncrease)},
                  {"DESPESA", money("DESPESA", {}, 3)},
                  {"media", money("media", num([](const Declaration& d) { return ROUND(d.tax.RECEITA / 12, 2); }))},
                  {"saldo", money("saldo", num([](const Declaration& d) { return ROUND(d.reg.SALDO / 12, 2); }))},
                  {"rotulo", painted("saldo label", "", 12,
                                     [](FormRun& r) { return Value(cp(r.d.reg.SALDO < 0 ? "Déficit de  " : "   Saldo de ")); }, 3)},
                  {"INDGAS", painted("INDGAS", "@E 999.99", 7, {}, 3)},
                  {"SALDO", painted("SALDO", "@E 999,999,999.99", 0, {}, 3)},
                  {"tempo", painted("tempo", "", 9,
                                    [](FormRun& r) {
                                        const int s = screen_env(r).services.seconds_worked();
                                        const auto two = [](int v) {
                                            return std::string(1, char('0' + v / 10)) + char('0' + v % 10);
                                        };
                                        return Value(two(std::min(99, s / 3600)) + ":" + two(s / 60 % 60) + ":" + two(s % 60));
                                    })},
                  {"p", so},
                  {"OUTREC", outrec},
                  {"g", somag},
                  {"IMPOANTER", anter},
                  {"DESPNAO", despnao},
                  {"PREJVEN1", prejven},
                  {"OUTRDES", outrdes},
                  {"a", alerta},
                  {"VALOREC", valorec},
                  {"c", confere}});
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
    const CodeTable t = status_codes();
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
    // ESTATUS (s) and its description; DDDFAX (d).
    apply_layout(f, R"(
Status: @s @STATUS_TEXTO.................  Empresa: @EMPRESA.................
DDD: @d..  Celular: @TELCELU..  Escritório: @TELESCR..  Secretária: @TELSECR..
Última venda residência: @ULTRESI..   Última venda imóvel: @ULTIMOV..
Senha e-CAC: @SENACESSO.....  Código: @CODACESSO..  Validade: @VALIDSENA
Benefício titular: @NROBEN1...   dependente: @NROBEN2...
)",
                 {{"STATUS_TEXTO", painted("STATUS_TEXTO", "", 30)},
                  {"s", with_valid(entry_field("ESTATUS", "99"), [](FormRun& r, Get&) { return VE_STAT(r); })},
                  {"EMPRESA", entry_field("EMPRESA", "@S25")},
                  {"d", entry_field("DDDFAX", "@R ##99")},
                  {"TELCELU", entry_field("TELCELU", "@R #9999-9999")},
                  {"TELESCR", entry_field("TELESCR", "@R #9999-9999")},
                  {"TELSECR", entry_field("TELSECR", "@R #9999-9999")},
                  {"ULTRESI", entry_field("ULTRESI", "@D")},
                  {"ULTIMOV", entry_field("ULTIMOV", "@D")},
                  {"SENACESSO", entry_field("SENACESSO")},
                  {"CODACESSO", entry_field("CODACESSO", "@ 999999999999")},
                  {"VALIDSENA", entry_field("VALIDSENA", "@D")},
                  {"NROBEN1", entry_field("NROBEN1", "@ 99999999999")},
                  {"NROBEN2", entry_field("NROBEN2", "@ 99999999999")}});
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
