// The cash-flow balance of one declaration as the balance screen shows it and as the
// cross-check page prints it: the same rows with the same values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/text.h"
#include "reports/print_layout.h"
#include "reports/print_run.h"
#include "store/access.h"
#include "tests/shell/scenario_fixture.h"
#include "tests/support/table_records.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::keys;

namespace {

constexpr const char* kClient = "11144477735";
using Fields = ::tarvo::test::RecordFields;

// "1.234,56" (or blank) as cents.
long long cents_of(const std::string& text) {
    std::string plain;
    for (char c : trim(text))
        if (c != '.') plain.push_back(c == ',' ? '.' : c);
    if (plain.find_first_of("0123456789") == std::string::npos) return 0;
    return to_cents(std::strtod(plain.c_str(), nullptr));
}

class BalanceScenario : public ScenarioBase {
protected:
    void add(int n, Fields fields) {
        fields.insert(fields.begin(), {"CPF", Value(std::string(kClient))});
        ::tarvo::test::append_record(program.access.settings, n, fields);
    }

    // Income of several kinds (the 13th salary and applications taxed at source, accumulated
    // income with its tax withheld, income whose tax is suspended by a judicial deposit), a
    // house sold with its tax paid, payments of many codes, new borrowing, and the figures
    // typed on the balance screen.
    void add_client() {
        add(9, {{"NOMECONTR", Value("MARIA DA SILVA")}, {"USAPADRAO", Value("N")}, {"UF", Value("SP")}});
        add(1, {{"INDALERTA", Value(10)}, {"OUTRDES", Value(20000.0)}, {"OUTREC", Value(1000.0)}, {"DESPNAO", Value(1200.0)},
                {"IMPOANTER", Value(300.0)}, {"PREJVEN1", Value(100.0)}});
        add(2, {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_2", Value("EMPRESA ALFA")}, {"I1_4", Value(80000.0)},
                {"I1_5", Value(9000.0)}, {"I1_6", Value(7000.0)}, {"I1_7", Value(6000.0)}, {"I1_38", Value(1500.0)}});
        add(2, {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_2", Value("DELTA SA")}, {"I1_19", Value(10000.0)},
                {"I1_20", Value(2500.0)}});
        add(2, {{"I1_1", Value("A")}, {"I1_11", Value("S")}, {"I1_2", Value("INSS")}, {"TIPOCR", Value("N")},
                {"I1_4", Value(60000.0)}, {"I1_25", Value(60000.0)}, {"I1_5", Value(3000.0)}, {"I1_20", Value(6067.68)},
                {"I1_21", Value(12.0)}});
        add(3, {{"NOMEDEPEN", Value("PEDRO DA SILVA")}, {"CODIDEPEN", Value(21)}, {"NRODEPEN", Value(1)},
                {"CPFDEPEN", Value("22233344405")}});
        for (const auto& [code, amount] : std::vector<std::pair<int, double>>{
                 {2, 3000}, {10, 4000}, {70, 12000}, {36, 2000}, {40, 500}, {72, 300}, {3, 700}})
            add(6, {{"I6_1", Value("PAGO")}, {"I6_3", Value(code)}, {"I6_4", Value(amount)}});
        add(7, {{"CPFALIEN", Value(kClient)}, {"BEM_NRO", Value(1)}, {"TIPO_BEM", Value(1)}, {"CODNATUR", Value(1)},
                {"ESPC_BEM", Value("CASA")}, {"VAL_ALI", Value(300000.0)}, {"DATA_ALI", Value(Date::from_dmy(10, 5, 2020))},
                {"DATA_ADQ", Value(Date::from_dmy(15, 3, 2010))}, {"VEN_PRAZO", Value("N")}, {"VENDAANT", Value("N")},
                {"PEQ_VALOR", Value("N")}, {"USU_440", Value("S")}, {"UNIC_IMOV", Value("N")}, {"MAISDE1", Value("N")},
                {"CPFADQ", Value("222.333.444-05")}, {"IMPPAGO", Value(4637.41)}});
        add(8, {{"BEM_NRO", Value(1)}, {"VALOR_CUST", Value(200000.0)}, {"DATA_CUST", Value(Date::from_dmy(15, 3, 2010))}});
        add(4, {{"I7_0", Value(1)}, {"I7_1", Value(1)}, {"I7_5", Value(61)}, {"I7_2", Value("CONTA")},
                {"I7_3", Value(10000.0)}, {"I7_4", Value(25000.0)}});
        add(5, {{"I8_0", Value(1)}, {"I8_1", Value(1)}, {"I8_5", Value(11)}, {"I8_2", Value("FINANCIAMENTO")},
                {"I8_4", Value(50000.0)}});
    }

    // The cross-check page of the folder's client.
    std::string cross_check_page() {
        PrintSelection sel;
        sel.QUEIMP = 1;
        sel.QUEPAG = 11;
        sel.QUECON = 3;
        sel.MOSIMP = sel.MOSTEL = "N";
        reports::PrintSettings s;
        s.terminal = program.access.settings.terminal;
        s.work_folder = program.access.settings.work_folder;
        s.install_folder = program.access.settings.install_folder;
        s.NOMEIMP = "Sem Impressora";
        ScriptedOperator quiet;
        quiet.answer("1");  // the order of the clients
        store::Access a(quiet);
        a.settings = program.access.settings;
        reports::PrintRun run(a, sel, s);
        reports::SELECIONA(run);
        a.close_all();
        std::ifstream in(run.run_file(), std::ios::binary);
        std::ostringstream file;
        file << in.rdbuf();
        std::string out;
        for (const reports::PrintedPage& p : reports::layout_print_file(file.str()))
            for (const reports::PrintedLine& l : p.lines) out += l.cells() + "\n";
        return out;
    }

    // The value beside `label` on the balance screen (the 15 cells after it).
    long long on_screen(const std::string& label) const {
        const std::string& s = snaps.at(0);
        const std::size_t at = s.find(label);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << label << " on the screen\n" << s;
            return -1;
        }
        return cents_of(s.substr(at + label.size(), 15));
    }
    // The value of the printed line that starts with `label` (dots follow it), in the money
    // column of its table; 0 when the line is not printed.
    static long long on_page(const std::string& page, const std::string& label, std::size_t col) {
        std::istringstream in(page);
        std::string l;
        while (std::getline(in, l))
            if (l.rfind(label, 0) == 0 && (l.size() == label.size() || l[label.size()] == '.' || l[label.size()] == ' '))
                return l.size() > col ? cents_of(l.substr(col, 14)) : 0;
        return 0;
    }
    // The sum of the printed lines between the line `from` and the line `to`.
    static long long between(const std::string& page, const std::string& from, const std::string& to, std::size_t col) {
        std::istringstream in(page);
        std::string l;
        bool inside = false;
        long long sum = 0;
        while (std::getline(in, l)) {
            if (inside && l.rfind(to, 0) == 0) break;
            if (inside && l.size() > col) sum += cents_of(l.substr(col, 14));
            if (l.rfind(from, 0) == 0) inside = true;
        }
        return sum;
    }
};

}  // namespace

TEST_F(BalanceScenario, TheBalanceScreenAndTheCrossCheckPageShowTheSameRows) {
    add_client();
    run({kClient, kEnter, kF10, kSnap, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 1u);
    const std::string page = cross_check_page();
    ASSERT_NE(page.find("CALCULO DA MALHA FINA"), std::string::npos) << page;
    constexpr std::size_t kIncome = 44, kSpending = 43;  // the money columns of the page's two tables
    const struct {
        const char* screen;
        const char* printed;
        std::size_t col;
    } rows[] = {
        {"Rend. tributável - AltF1", "Rendimentos tributaveis", kIncome},
        {"Rendimento isento  AltF2", "Rendimentos Isentos e nao tributados", kIncome},
        {"Rend.tribu. fonte  AltF3", "Rendimentos Tributacao exclusiva", kIncome},
        {"Renda Variável     AltF4", "Ganhos na Renda Variavel", kIncome},
        {"Result. Cônjuge    AltF5", "Rendimento do conjuge", kIncome},
        {"Saldo do Cônjuge   AltF5", "Outras Rendas ou Despesas do conjuge", kIncome},
        {"Empréstimos        AltF7", "Emprestimos", kIncome},
        {"Empréstimos Ativ.Rural  ", "Emprestimos na atividade Rural", kIncome},
        {"Entradas G.Capital AltF6", "Entradas no Ganho de Capital", kIncome},
        {"Abat.Isento/Trib.  AltF6", "Abatimento de Isentos/Tributados G.Capital.", kIncome},
        {"Redução Patrimonio AltF7", "Diminuicao Patrimonial", kIncome},
        {"Exigibilidade suspensa  ", "Exigibilidade suspensa", kIncome},
        {"Outras receitas         ", "Outras receitas", kIncome},
        {"Total das RECEITAS.....", "      TOTAL DAS RECEITAS", kIncome},
        {"Imposto de anos anteri. ", "    Ref.anos anteriores pago em 2020", kSpending},
        {"Perda R.Variável   AltF4", "Prejuizo na renda Variavel", kSpending},
        {"Custo p/manter os bens  ", "Gastos para manutencao do patrimonio", kSpending},
        {"Perdas na venda de Bens ", "Prejuizo na venda bens de pequeno valor", kSpending},
        {"Prejuízo na Ativ. Rural ", "Prejuizo na atividade Rural", kSpending},
        {"Amortiz. Dívidas Rurais ", "Amortizacao de dividas na Atividade Rural", kSpending},
        {"Custo Bem Baixado  AltF6", "Custo Anterior dos Bens Baixados", kSpending},
        {"Custo no ano Bem   AltF6", "Custo no Ano dos Bens Vendidos", kSpending},
        {"Aumento Patrimonio AltF7", "Aumento do patrimonio", kSpending},
        {"Gastos usuais           ", "Gastos pessoais", kSpending},
        {"Total das DESPESAS.....", "     TOTAL DOS GASTOS", kSpending},
    };
    int shown = 0;
    for (const auto& r : rows) {
        EXPECT_EQ(on_screen(r.screen), on_page(page, r.printed, r.col)) << r.screen << "\n" << snaps[0] << page;
        shown += on_screen(r.screen) != 0;
    }
    // The page prints the declared spending and the year's taxes as their parts.
    EXPECT_EQ(on_screen("Despesas lançadas  AltF9"), between(page, "Pagamentos Declarados", "Impostos pagos", kSpending))
        << page;
    EXPECT_EQ(on_screen("Impostos no ano    AltF8"),
              between(page, "    Ref.anos anteriores", "Custo Anterior dos Bens Baixados", kSpending))
        << page;
    EXPECT_GE(shown, 14) << snaps[0];  // many rows have a value
}
