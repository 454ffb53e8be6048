// The printed declaration of one fixture client (income of several kinds, dependants,
// payments, assets, debts; complete and simplified model) against print files written by
// hand from the page layouts: the sheets as they come out on paper, one "\f" line between
// sheets.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "reports/print_layout.h"
#include "tests/reports/reports_fixture.h"

namespace tarvo::reports::test {
namespace {

class DeclarationTest : public ReportsTest {
protected:
    void add_fixture(const std::string& model, double personal_spending = 20000.0) {
        const std::string cpf = "11144477735";
        add(9, cpf,
            {{"NOMECONTR", Value("MARIA DA SILVA")}, {"TIPOEND", Value("RUA")}, {"ENDERECO", Value("DAS FLORES")},
             {"NUMERO", Value("100")}, {"COMPLEM", Value("APTO 12")}, {"BAIRRO", Value("CENTRO")},
             {"CEP", Value("01001000")}, {"MUNICIPIO", Value("SAO PAULO")}, {"UF", Value("SP")},
             {"DDDTEL", Value("11")}, {"TELEFO", Value("32223333")}, {"TELCELU", Value("987654321")},
             {"EMAIL", Value("maria@exemplo.com.br")}, {"NASCIMENTO", Value(Date::from_dmy(10, 5, 1970))},
             {"TITULO", Value("1234567890123")}, {"CODAT", Value("11")},
             {"DESCRAT", Value("EMPREGADO DE EMPRESA DO SETOR PRIVADO")}, {"CDPRO", Value("212")},
             {"OCUPACAO", Value("ANALISTA DE SISTEMAS")}, {"NIT_TIT", Value("12345678901")},
             {"RETIFICA", Value("N")}, {"NOVOEND", Value("N")}, {"RECIBOANT", Value("123456789012")},
             {"ESTATUS", Value(5)}, {"NOMEAG", Value("JOAO OPERADOR")}, {"DATAFIM", Value(Date::from_dmy(10, 3, 2021))},
             {"HORAFIM", Value("14:30:00")}, {"USAPADRAO", Value(model)}, {"BANCO", Value("001")},
             {"AGENCIA", Value("1234")}, {"CONTACO", Value("56789-0")}, {"DEBITAUT", Value("N")},
             {"TIPOCONTA", Value(1)}});
        add(1, cpf, {{"INDALERTA", Value(10)}, {"QTD_QUOTA", Value(2)}, {"OUTRDES", Value(personal_spending)},
                     {"CAL_AUTO", Value(2)}});
        // Income: the titular's employer (13th salary), a payer of dividends and applications
        // only (listed among exempt and exclusive income, not among taxable lines), and the
        // dependant's employer.
        add(2, cpf, {{"I1_1", Value("J")}, {"I1_2", Value("EMPRESA ALFA LTDA")}, {"I1_3", Value("12.345.678/0001-95")},
                     {"I1_4", Value(80000.0)}, {"I1_5", Value(9000.03)}, {"I1_6", Value(7000.0)},
                     {"I1_7", Value(6000.0)}, {"I1_39", Value(500.0)}, {"I1_11", Value("S")}});
        add(2, cpf, {{"I1_1", Value("J")}, {"I1_2", Value("BETA PARTICIPACOES SA")}, {"I1_3", Value("11.222.333/0001-81")},
                     {"I1_15", Value(12000.0)}, {"I1_38", Value(1500.0)}, {"I1_11", Value("S")}});
        add(2, cpf, {{"I1_1", Value("D")}, {"I1_2", Value("LOJA GAMA ME")}, {"I1_3", Value("33.444.555/0001-66")},
                     {"I1_4", Value(10000.0)}, {"I1_6", Value(800.0)}, {"I1_8", Value("22233344405")},
                     {"I1_11", Value("N")}});
        // The dependant's income from individuals, typed as monthly totals (below the monthly
        // table's first bracket: no Carne-Leao due).
        add(12, cpf, {{"CPFDEPEN", Value("22233344405")}, {"I2_101", Value(1500.0)}, {"I2_102", Value(1500.0)}});
        add(3, cpf, {{"NOMEDEPEN", Value("PEDRO DA SILVA")}, {"CODIDEPEN", Value(21)},
                     {"DATADEPEN", Value(Date::from_dmy(15, 8, 2005))}, {"CPFDEPEN", Value("22233344405")}});
        add(3, cpf, {{"NOMEDEPEN", Value("ANA SOUZA")}, {"CODIDEPEN", Value(99)},
                     {"DATADEPEN", Value(Date::from_dmy(1, 2, 2010))}, {"CPFDEPEN", Value("33344455560")}});
        // Payments: the dependant's school, a doctor, rent.
        add(6, cpf, {{"I6_1", Value("COLEGIO SABER LTDA")}, {"I6_2", Value("44.555.666/0001-77")}, {"I6_3", Value(2)},
                     {"I6_4", Value(3000.0)}, {"I6_6", Value(1)}});
        add(6, cpf, {{"I6_1", Value("DR. CARLOS MEDICO")}, {"I6_2", Value("555.666.777-88")}, {"I6_3", Value(10)},
                     {"I6_4", Value(4000.0)}});
        add(6, cpf, {{"I6_1", Value("IMOBILIARIA CASA BOA LTDA")}, {"I6_2", Value("66.777.888/0001-99")},
                     {"I6_3", Value(70)}, {"I6_4", Value(12000.0)}});
        // Assets: an apartment whose description goes on in a second record that carries the
        // values, a bank account, a car.
        add(4, cpf,
            {{"I7_0", Value(1)}, {"I7_1", Value(1)}, {"I7_5", Value(11)},
             {"I7_2", Value("APARTAMENTO RESIDENCIAL COM 3 QUARTOS E 2 VAGAS DE GARAGEM, SITUADO NA RUA DAS FLORES 100,")},
             {"ENDEIMO", Value("RUA DAS FLORES")}, {"NUMIMO", Value("100")}, {"COMPIMO", Value("APTO 12")},
             {"BAIRIMO", Value("CENTRO")}, {"CEPIMO", Value("01001000")}, {"MUNICIMO", Value("SAO PAULO")},
             {"UFIMO", Value("SP")}, {"REG_IPTU", Value("1234567")}, {"DATA_IMO", Value(Date::from_dmy(20, 6, 2010))},
             {"AREAIMO", Value(85.5)}, {"UNIDADE", Value("S")}, {"REGISTRO", Value("S")},
             {"CARTORIO", Value("1 CARTORIO DE REGISTRO")}, {"MATRICU", Value("45678")}, {"I7_8", Value("105")}});
        add(4, cpf, {{"I7_0", Value(2)}, {"I7_1", Value(0)}, {"I7_5", Value(11)},
                     {"I7_2", Value("ADQUIRIDO DE JOSE SANTOS EM 2010 POR ESCRITURA PUBLICA.")},
                     {"I7_3", Value(200000.0)}, {"I7_4", Value(200000.0)}});
        add(4, cpf, {{"I7_0", Value(3)}, {"I7_1", Value(2)}, {"I7_5", Value(61)},
                     {"I7_2", Value("CONTA CORRENTE NO BANCO DO BRASIL")}, {"I7_3", Value(10000.0)},
                     {"I7_4", Value(25000.0)}, {"AGENCBAN", Value("1234")}, {"CONTABAN", Value("567890")},
                     {"DVBAN", Value("1")}, {"CPF_CNPJ", Value("00.000.000/0001-91")}});
        add(4, cpf, {{"I7_0", Value(4)}, {"I7_1", Value(3)}, {"I7_5", Value(21)},
                     {"I7_2", Value("AUTOMOVEL FIAT UNO 2015")}, {"I7_3", Value(40000.0)}, {"I7_4", Value(40000.0)},
                     {"RENAVAM", Value("12345678901")}, {"DATA_IMO", Value(Date::from_dmy(5, 1, 2015))}});
        add(5, cpf, {{"I8_0", Value(1)}, {"I8_1", Value(1)}, {"I8_5", Value(11)},
                     {"I8_2", Value("EMPRESTIMO BANCARIO NO BANCO DO BRASIL")}, {"I8_3", Value(20000.0)},
                     {"I8_4", Value(12000.0)}, {"I8_7", Value(9000.0)}});
    }

    // Sets `field` in the fixture's records of table n that `which` accepts.
    void change(int n, const std::function<bool(store::Table&)>& which, const std::string& field, const Value& value) {
        store::Access a(op);
        a.settings = access.settings;
        ASSERT_TRUE(a.ABERTURA(n, true)) << n;
        store::Table& t = a.area(n);
        for (t.go_top(); !t.eof(); t.skip())
            if (which(t)) {
                t.put(field, value);
                t.commit();
            }
        a.close(n);
    }

    // The pages of a run over the folder's only client, as they come out on paper.
    std::string printed(int page_choice, const std::string& option = {}, int report = 1) {
        op.answer("1");
        if (!option.empty()) op.answer(option);
        return printed_with(page_choice, report);
    }

    // The pages of a run over the folder's only client, the operator's answers already given.
    std::string printed_with(int page_choice, int report) {
        PrintSelection sel;
        sel.QUEIMP = report;
        sel.QUEPAG = page_choice;
        sel.QUECON = 3;
        sel.MOSIMP = sel.MOSTEL = "N";
        PrintSettings with_rate = settings();
        with_rate.NVALDOLAR = dollar_rate;
        PrintRun run(access, sel, with_rate);
        if (preset) preset(run);
        SELECIONA(run);
        std::string out;
        for (const PrintedPage& p : layout_print_file(read(root / "trab" / "NAO-DOS.TXT"))) {
            std::vector<std::string> lines;
            for (const PrintedLine& l : p.lines) lines.push_back(l.cells());
            while (!lines.empty() && lines.back().empty()) lines.pop_back();
            if (lines.empty()) continue;
            if (!out.empty()) out += "\f\n";
            for (const std::string& l : lines) out += l + "\n";
        }
        return out;
    }

    double dollar_rate = 0;  // the installation's rate of the rural result abroad (0: the year's own)
    std::function<void(PrintRun&)> preset;  // what the run is given before it starts

    // The data folder's path, which differs from run to run, as "<PASTA>".
    std::string without_folder(std::string text) const {
        const std::string folder = access.settings.data_folder;
        for (std::size_t at; !folder.empty() && (at = text.find(folder)) != std::string::npos;)
            text.replace(at, folder.size(), "<PASTA>");
        return text;
    }

    // The texts of the run's print file written over other text on paper (a later write at a
    // column left of where the line had got to): "sheet N line N: text" for each.
    std::vector<std::string> overlapping_text() const {
        std::vector<std::string> out;
        int sheet = 0;
        for (const PrintedPage& p : layout_print_file(read(root / "trab" / "NAO-DOS.TXT"))) {
            ++sheet;
            for (std::size_t n = 0; n < p.lines.size(); ++n) {
                struct Mark {
                    int from, to;
                    const TextRun* run;
                };
                std::vector<Mark> marks;  // each printed character's place, in 1/170 inch
                for (const TextRun& r : p.lines[n].runs) {
                    const int w = r.condensed ? kCondensedWidth : kNormalWidth;
                    for (std::size_t i = 0; i < r.text.size(); ++i)
                        if (r.text[i] != ' ') marks.push_back({r.x + int(i) * w, r.x + int(i + 1) * w, &r});
                }
                std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.from < b.from; });
                for (std::size_t i = 1; i < marks.size(); ++i)
                    if (marks[i].from < marks[i - 1].to && marks[i].run != marks[i - 1].run) {
                        out.push_back("sheet " + std::to_string(sheet) + " line " + std::to_string(n + 1) + ": " +
                                      p.lines[n].cells());
                        break;
                    }
            }
        }
        return out;
    }

    static std::string golden(const std::string& name) {
        const char* source = std::getenv("TARVO_SOURCE_DIR");
        const fs::path dir = fs::path(source ? source : ".") / "tests" / "reports" / "golden";
        return read(dir / name);
    }

    // Compares line by line and stops at the first difference, naming its sheet and line.
    // After a deliberate change of a page, TARVO_WRITE_PRINTS=<folder> writes the pages printed
    // there, under the golden's name, for review before they replace the golden files.
    static void expect_same(const std::string& actual, const std::string& expected, const std::string& name) {
        if (const char* to = std::getenv("TARVO_WRITE_PRINTS")) std::ofstream(fs::path(to) / name, std::ios::binary) << actual;
        ASSERT_FALSE(expected.empty()) << name << " not found (TARVO_SOURCE_DIR)";
        std::istringstream a(actual), e(expected);
        std::string la, le;
        int sheet = 1, line = 0;
        while (true) {
            const bool more_a = static_cast<bool>(std::getline(a, la)), more_e = static_cast<bool>(std::getline(e, le));
            if (!more_a && !more_e) return;
            ++line;
            if (!more_a || !more_e || la != le) {
                ADD_FAILURE() << name << ": sheet " << sheet << ", line " << line << "\n  printed: "
                              << (more_a ? la : "(end)") << "\n  written: " << (more_e ? le : "(end)");
                return;
            }
            if (le == "\f") ++sheet, line = 0;
        }
    }
};

TEST_F(DeclarationTest, CompleteModelPagesOneToFourMatchThePrintFileWrittenByHand) {
    add_fixture("N");
    expect_same(printed(4), golden("completa_paginas_1_a_4.txt"), "completa_paginas_1_a_4.txt");
}

TEST_F(DeclarationTest, CompleteModelCrossCheckPageMatchesThePrintFileWrittenByHand) {
    add_fixture("N");
    expect_same(printed(11), golden("completa_pagina_5.txt"), "completa_pagina_5.txt");
}

TEST_F(DeclarationTest, SimplifiedModelSummaryAndCrossCheckMatchThePrintFilesWrittenByHand) {
    add_fixture("S");
    expect_same(printed(10), golden("simplificada_pagina_4.txt"), "simplificada_pagina_4.txt");
    expect_same(printed(11), golden("simplificada_pagina_5.txt"), "simplificada_pagina_5.txt");
}

// A money column of a printed line (blank: 0).
double money_at(const std::string& line, std::size_t col) {
    if (line.size() <= col) return 0;
    std::string text = trim(line.substr(col, 14)), plain;
    for (char ch : text)
        if (ch != '.') plain.push_back(ch == ',' ? '.' : ch);
    return plain.empty() ? 0 : std::stod(plain);
}

// The lines of a printed table from the line after `heading` up to the line that starts with
// `total` (not included), and that total line.
std::pair<std::vector<std::string>, std::string> table_lines(const std::string& page, const std::string& heading,
                                                            const std::string& total) {
    std::istringstream in(page);
    std::vector<std::string> lines;
    std::string l;
    bool inside = false;
    while (std::getline(in, l)) {
        if (inside && l.rfind(total, 0) == 0) return {lines, l};
        if (inside) lines.push_back(l);
        if (l.rfind(heading, 0) == 0) inside = true;
    }
    return {lines, std::string()};
}

// A declaration that fills many lines of the balance: income taxed at source beside a
// capital gain whose tax was paid, accumulated income with tax withheld, income whose tax
// is suspended with a judicial deposit, new borrowing, payments of every kind (pension,
// alimony, a donation, brokerage, a code no line names) and the figures typed on the balance.
class RichDeclarationTest : public DeclarationTest {
protected:
    void add_rich(const std::string& model) {
        add_fixture(model);
        const std::string cpf = "11144477735";
        add(2, cpf, {{"I1_1", Value("A")}, {"I1_11", Value("S")}, {"I1_2", Value("INSS")}, {"TIPOCR", Value("N")},
                     {"I1_4", Value(60000.0)}, {"I1_25", Value(60000.0)}, {"I1_5", Value(3000.0)},
                     {"I1_20", Value(6067.68)}, {"I1_21", Value(12.0)}});
        add(2, cpf, {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_2", Value("DELTA SA")},
                     {"I1_3", Value("44.555.666/0001-77")}, {"I1_19", Value(10000.0)}, {"I1_20", Value(2500.0)}});
        // A house sold at once, its tax paid.
        add(7, cpf, {{"CPFALIEN", Value(cpf)}, {"BEM_NRO", Value(1)}, {"TIPO_BEM", Value(1)}, {"CODNATUR", Value(1)},
                     {"ESPC_BEM", Value("CASA")}, {"VAL_ALI", Value(300000.0)}, {"DATA_ALI", Value(Date::from_dmy(10, 5, 2020))},
                     {"DATA_ADQ", Value(Date::from_dmy(15, 3, 2010))}, {"VEN_PRAZO", Value("N")}, {"VENDAANT", Value("N")},
                     {"PEQ_VALOR", Value("N")}, {"USU_440", Value("S")}, {"UNIC_IMOV", Value("N")}, {"MAISDE1", Value("N")},
                     {"CPFADQ", Value("222.333.444-05")}, {"IMPPAGO", Value(4637.41)}});
        add(8, cpf, {{"BEM_NRO", Value(1)}, {"VALOR_CUST", Value(200000.0)}, {"DATA_CUST", Value(Date::from_dmy(15, 3, 2010))}});
        add(5, cpf, {{"I8_0", Value(2)}, {"I8_1", Value(2)}, {"I8_5", Value(11)}, {"I8_2", Value("FINANCIAMENTO")},
                     {"I8_4", Value(50000.0)}, {"I8_7", Value(1000.0)}});
        for (const auto& [code, amount] : std::vector<std::pair<int, double>>{{36, 2000}, {31, 2400}, {40, 500}, {72, 300}, {3, 700}})
            add(6, cpf, {{"I6_1", Value("PAGO")}, {"I6_3", Value(code)}, {"I6_4", Value(amount)}, {"I6_6", Value(code == 31 ? 2 : 0)}});
        const auto all = [](store::Table&) { return true; };
        change(1, all, "OUTREC", Value(1000.0));
        change(1, all, "DESPNAO", Value(1200.0));
        change(1, all, "IMPOANTER", Value(300.0));
        change(1, all, "PREJVEN1", Value(100.0));
    }
};

// Page 5's lines each count once: the income lines add up to the total income and the
// spending lines (the parts of the declared spending and of the taxes paid among them) to the
// total spending, in both models.
TEST_F(RichDeclarationTest, CrossCheckLinesAddUpToTheirTotals) {
    for (const char* model : {"N", "S"}) {
        TearDown();
        SetUp();
        add_rich(model);
        const std::string page = printed(11);
        const auto [income, income_total] = table_lines(page, "      RECEITAS", "      TOTAL DAS RECEITAS");
        const auto [spending, spending_total] = table_lines(page, "     DESPESAS", "     TOTAL DOS GASTOS");
        ASSERT_GE(income.size(), 14u) << page;
        ASSERT_GE(spending.size(), 20u) << page;
        double in = 0, out = 0;
        int valued = 0;
        for (const std::string& l : income) in += money_at(l, 44);
        for (const std::string& l : spending) {
            out += money_at(l, 43);
            valued += to_cents(money_at(l, 43)) != 0;
        }
        EXPECT_GE(valued, 12) << page;  // rich enough to fill many lines
        EXPECT_EQ(to_cents(in), to_cents(money_at(income_total, 44))) << model << "\n" << page;
        EXPECT_EQ(to_cents(out), to_cents(money_at(spending_total, 43))) << model << "\n" << page;
        // The suspended income less its deposit; the capital gain's tax among the taxes paid.
        EXPECT_NE(page.find("\nExigibilidade suspensa......................      7.500,00"), std::string::npos) << page;
        EXPECT_NE(page.find("\n    IR Sobre Ganho de Capital..............      4.637,41"), std::string::npos) << page;
    }
}

// The totals of the income with suspended enforceability that page 2 prints are the
// computation's, and they are the sums of the rows printed above them.
TEST_F(RichDeclarationTest, TheSuspendedIncomeTotalsAreTheRowsPrintedAboveThem) {
    add_rich("N");
    const std::string pages = printed(4);
    const std::size_t at = pages.find("PELO TITULAR COM EXIGIBILIDADE SUSPENSA");
    ASSERT_NE(at, std::string::npos) << pages;
    std::istringstream in(pages.substr(at));
    std::string l;
    std::getline(in, l);
    std::getline(in, l);  // the columns' heading
    double income = 0, deposit = 0;
    int rows = 0;
    while (std::getline(in, l) && l.rfind("TOTAIS", 0) != 0) {
        income += money_at(l, 49);
        deposit += money_at(l, 65);
        ++rows;
    }
    ASSERT_EQ(l.rfind("TOTAIS", 0), 0u) << pages;
    EXPECT_EQ(rows, 1) << pages;
    EXPECT_EQ(to_cents(money_at(l, 49)), to_cents(income)) << l;
    EXPECT_EQ(to_cents(money_at(l, 65)), to_cents(deposit)) << l;
    EXPECT_EQ(to_cents(money_at(l, 49)), to_cents(10000.0)) << l;
    EXPECT_EQ(to_cents(money_at(l, 65)), to_cents(2500.0)) << l;
}

// What the identification and the lists print about an operator's long name, a street whose
// text repeats its type and a debt without an item number: no text over other text, the street
// type once, the item column blank.
TEST_F(DeclarationTest, LongNamesAndBlankItemsPrintInTheirOwnPlaces) {
    add_fixture("N");
    change(9, [](store::Table&) { return true; }, "NOMEAG", Value("USUARIO DO TERMINAL 01"));
    change(9, [](store::Table&) { return true; }, "ESTATUS", Value(0));
    change(9, [](store::Table&) { return true; }, "ENDERECO", Value("RUA DAS FLORES"));
    change(5, [](store::Table&) { return true; }, "I8_1", Value(0));
    const std::string all = printed(1);
    std::string list;
    for (const std::string& l : overlapping_text()) list += "\n" + l;
    EXPECT_TRUE(list.empty()) << "text printed over other text:" << list;
    EXPECT_NE(all.find("\nStatus:  0 USUARIO DO TERMINAL 01   Data de nascimento: 10/05/1970"), std::string::npos)
        << all;
    EXPECT_NE(all.find("\nEndereco: RUA DAS FLORES, 100 "), std::string::npos) << all;
    EXPECT_EQ(all.find("RUA RUA"), std::string::npos) << all;
    EXPECT_NE(all.find("\n       11    EMPRESTIMO BANCARIO NO BANCO DO BRASIL"), std::string::npos) << all;
}

}  // namespace
}  // namespace tarvo::reports::test

namespace tarvo::reports::test {
namespace {

// The cross-check page's advice by the reserve against the alert percentage (10 %): income
// 112,500.00 and, with the personal spending asked for, a reserve of 5 % or a deficit.
TEST_F(DeclarationTest, CrossCheckAdviceFollowsTheReserve) {
    struct Case {
        double personal_spending;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {45799.89, {"RESERVA .........                                5.625,00     5.00",
                    "Atencao. O valor esta inferior aos 10.00% ,estabelecido."}},
        {60000.00, {"DEFICIT .........                               -8.575,11    -7.62",
                    "ATENCAO!  ESSA DECLARACAO ESTA COM PROBLEMAS DE CAIXA. VERIFIQUE O MOTIVO",
                    "ENTREGA-LA NESSAS CONDICOES PODE CAUSAR-LHE PROBLEMAS FUTUROS."}},
    };
    for (const Case& k : cases) {
        TearDown();
        SetUp();
        add_fixture("N", k.personal_spending);
        const std::string page = printed(11);
        for (const std::string& l : k.lines)
            EXPECT_NE(page.find("\n" + l + "\n"), std::string::npos) << k.personal_spending << ": " << l << "\n" << page;
        EXPECT_EQ(page.find("da receita esta alto"), std::string::npos) << k.personal_spending;
    }
}

}  // namespace
}  // namespace tarvo::reports::test

namespace tarvo::reports::test {
namespace {

TEST_F(DeclarationTest, AssetsWithPendenciesOnly) {
    add_fixture("N");
    // The apartment and the car are confirmed complete; the bank account is not.
    change(4, [](store::Table& t) { return int(t.get("I7_5").number()) != 61; }, "JA_FEZ", Value("S"));
    std::string page = printed(8, "3");
    EXPECT_NE(page.find("CONTA CORRENTE NO BANCO DO BRASIL"), std::string::npos) << page;
    EXPECT_EQ(page.find("APARTAMENTO"), std::string::npos) << page;
    EXPECT_EQ(page.find("AUTOMOVEL"), std::string::npos) << page;
    change(4, [](store::Table&) { return true; }, "JA_FEZ", Value("S"));
    page = printed(8, "3");
    EXPECT_NE(page.find("\nSem Bens com pendencia!\n"), std::string::npos) << page;
    EXPECT_EQ(page.find("CONTA CORRENTE"), std::string::npos) << page;
}

TEST_F(DeclarationTest, BankDataForARefundAndForAnAutomaticDebit) {
    add_fixture("N");
    // Automatic debit of the tax to pay.
    change(9, [](store::Table&) { return true; }, "DEBITAUT", Value("S"));
    std::string page = printed(10);
    EXPECT_NE(page.find("\nINFORMACOES BANCARIAS\nDebito Automatico: SIM\n"
                        "Banco: 001     Agencia: 1234       Conta para debito 56789-0\n"),
              std::string::npos)
        << page;
    // More tax withheld than due: a refund to the account for credit.
    change(2, [](store::Table& t) { return trim(t.get("I1_2").text()) == "EMPRESA ALFA LTDA"; }, "I1_5",
           Value(12000.0));
    page = printed(10);
    EXPECT_NE(page.find("\nLivro Caixa                                 IMPOSTO A RESTITUIR       1.552,97\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("\nINFORMACOES BANCARIAS\n"
                        "Banco: 001     Agencia: 1234       Conta corrente      Conta para credito 56789-0\n"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("Debito Automatico"), std::string::npos) << page;
}

}  // namespace
}  // namespace tarvo::reports::test

namespace tarvo::reports::test {
namespace {

// A text of `length` characters made of numbered pieces ("LOTE 001; LOTE 002; ..."), so
// that every piece can be found on paper.
std::string pieces(const std::string& word, int length) {
    std::string s;
    for (int i = 1; int(s.size()) < length; ++i) s += word + " " + STRZERO(i, 3) + "; ";
    return s.substr(0, std::size_t(length));
}

// A final estate declaration: full 512-character descriptions (one of them continued over
// three records) printed whole, the details of each kind of asset, the heirs' shares and
// the totals, against the pages written by hand.
TEST_F(DeclarationTest, FinalEstateAssetsAndDebtsMatchThePrintFileWrittenByHand) {
    const std::string cpf = "11144477735";
    add(9, cpf, {{"NOMECONTR", Value("ESPOLIO DE JOAO DA SILVA")}, {"DATAFIM", Value(Date::from_dmy(10, 3, 2021))},
                 {"HORAFIM", Value("14:30:00")}, {"USAPADRAO", Value("S")}});
    add(1, cpf, {{"DecFinal", Value("S")}});
    add(3, cpf, {{"NOMEDEPEN", Value("MARIA DA SILVA")}, {"CODIDEPEN", Value(100)}, {"CPFHERDE", Value("22233344405")}});
    add(3, cpf, {{"NOMEDEPEN", Value("CONSTRUTORA HERDEIRA LTDA")}, {"CODIDEPEN", Value(100)},
                 {"CPFHERDE", Value("12.345.678/0001-95")}});
    add(20, cpf, {{"REFEREN", Value(1)}, {"NOMEDEPEN", Value("MARIA DA SILVA")}, {"CPFHERDE", Value("22233344405")},
                  {"PERCENT", Value(62.5)}});
    add(20, cpf, {{"REFEREN", Value(1)}, {"NOMEDEPEN", Value("CONSTRUTORA HERDEIRA LTDA")},
                  {"CPFHERDE", Value("12.345.678/0001-95")}, {"PERCENT", Value(37.5)}});
    // A rural property with NIRF, not registered at a notary's.
    add(4, cpf, {{"I7_0", Value(10)}, {"I7_1", Value(1)}, {"I7_5", Value(14)}, {"I7_6", Value(1)},
                 {"I7_2", Value(pieces("LOTE", 512))}, {"I7_3", Value(150000.0)}, {"I7_4", Value(160000.0)},
                 {"ENDEIMO", Value("ESTRADA DO SITIO")}, {"NUMIMO", Value("KM 5")}, {"BAIRIMO", Value("ZONA RURAL")},
                 {"CEPIMO", Value("13100000")}, {"MUNICIMO", Value("CAMPINAS")}, {"UFIMO", Value("SP")},
                 {"REG_NIRF", Value("12345679")}, {"REG_IPTU", Value("")}, {"DATA_IMO", Value(Date::from_dmy(2, 1, 2001))},
                 {"AREAIMO", Value(12.5)}, {"UNIDADE", Value("N")}, {"REGISTRO", Value("N")},
                 {"LIVRORG", Value("LIVRO 2 FOLHA 33")}});
    // An aircraft whose description goes on over two more records; the last carries the values.
    add(4, cpf, {{"I7_0", Value(20)}, {"I7_1", Value(2)}, {"I7_5", Value(22)}, {"I7_6", Value(2)},
                 {"I7_2", Value(pieces("AVIAO", 512))}, {"REG_AVI", Value("PT-ABC")},
                 {"DATA_IMO", Value(Date::from_dmy(3, 4, 2015))}});
    add(4, cpf, {{"I7_0", Value(21)}, {"I7_1", Value(0)}, {"I7_2", Value(pieces("PECA", 512))}});
    add(4, cpf, {{"I7_0", Value(22)}, {"I7_1", Value(0)}, {"I7_2", Value("FIM DA DESCRICAO DO AVIAO.")},
                 {"I7_3", Value(300000.0)}, {"I7_4", Value(280000.0)}});
    // A loan to a person; a house whose registry was never answered.
    add(4, cpf, {{"I7_0", Value(30)}, {"I7_1", Value(3)}, {"I7_5", Value(51)}, {"I7_6", Value(3)},
                 {"I7_2", Value("EMPRESTIMO A JOSE")}, {"I7_3", Value(1000.0)}, {"I7_4", Value(500.0)},
                 {"CPF_CNPJ", Value("33344455560")}});
    add(4, cpf, {{"I7_0", Value(40)}, {"I7_1", Value(4)}, {"I7_5", Value(12)}, {"I7_6", Value(4)},
                 {"I7_2", Value("CASA NA PRAIA")}, {"I7_4", Value(90000.0)}, {"ENDEIMO", Value("AV. BEIRA MAR")},
                 {"NUMIMO", Value("7")}, {"MUNICIMO", Value("SANTOS")}, {"UFIMO", Value("SP")}, {"UNIDADE", Value("S")},
                 {"AREAIMO", Value(250.0)}});
    add(5, cpf, {{"I8_0", Value(10)}, {"I8_1", Value(1)}, {"I8_5", Value(11)}, {"I8_2", Value(pieces("PARCELA", 512))},
                 {"I8_3", Value(50000.0)}, {"I8_4", Value(40000.0)}, {"I8_7", Value(12000.0)}});
    expect_same(printed(8, "1"), golden("espolio_bens_e_dividas.txt"), "espolio_bens_e_dividas.txt");
}

// Long assets near the end of a sheet: an entry whose description would pass the sheet's
// lines goes whole to the next sheet, which repeats the headings and the subtotal.
TEST_F(DeclarationTest, ALongAssetIsNotSplitAcrossSheets) {
    const std::string cpf = "11144477735";
    add(9, cpf, {{"NOMECONTR", Value("MARIA DA SILVA")}});
    add(1, cpf, {});
    const int count = 9;
    for (int i = 1; i <= count; ++i)
        add(4, cpf, {{"I7_0", Value(i * 10)}, {"I7_1", Value(i)}, {"I7_5", Value(99)},
                     {"I7_2", Value(pieces("BEM" + STRZERO(i, 2), 512))}, {"I7_4", Value(1000.0)}});
    const std::string out = printed(8, "1");
    std::vector<std::vector<std::string>> sheets(1);
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (l == "\f") sheets.emplace_back();
        else sheets.back().push_back(l);
    }
    ASSERT_GE(sheets.size(), 2u) << out;
    for (std::size_t s = 0; s < sheets.size(); ++s) EXPECT_LE(sheets[s].size(), 60u) << "sheet " << s + 1 << "\n" << out;
    // Each asset's first and last pieces on one sheet.
    for (int i = 1; i <= count; ++i) {
        const std::string first = "BEM" + STRZERO(i, 2) + " 001;", last = "BEM" + STRZERO(i, 2) + " 043;";
        int on = -1;
        for (std::size_t s = 0; s < sheets.size(); ++s)
            for (const std::string& l : sheets[s]) {
                if (l.find(first) != std::string::npos) on = int(s);
                if (l.find(last) != std::string::npos) {
                    EXPECT_EQ(on, int(s)) << "asset " << i << "\n" << out;
                }
            }
    }
    // The continued sheet: headings, the subtotal of what came before, then the next asset.
    const std::vector<std::string>& next = sheets[1];
    ASSERT_GE(next.size(), 10u);
    EXPECT_EQ(next[7].substr(0, 11), "ITEM CODIGO") << out;
    EXPECT_EQ(next[8].substr(0, 8), "SUBTOTAL") << out;
    EXPECT_NE(next[8].find("6.000,00"), std::string::npos) << next[8];
    EXPECT_EQ(next[9].substr(0, 11), "   7   99  ") << out;
}

}  // namespace
}  // namespace tarvo::reports::test

namespace tarvo::reports::test {
namespace {

// A small declaration with one property sale, one month of stock trades that absorbs the loss
// carried from the year before, and a rural year in Brazil.
class OtherPagesTest : public DeclarationTest {
protected:
    void add_client(bool sales = true) {
        add(9, cpf, {{"NOMECONTR", Value("MARIA DA SILVA")}, {"UF", Value("SP")}, {"USAPADRAO", Value("S")},
                     {"DATAFIM", Value(Date::from_dmy(10, 3, 2021))}, {"HORAFIM", Value("14:30:00")},
                     {"TEMRURAL", Value("S")}, {"ATV_BRASIL", Value("S")}, {"RUX_EXTER", Value("N")}});
        add(1, cpf, {{"INDALERTA", Value(10)}});
        if (!sales) return;
        // The sale of a house paid in full in August (the results as its form stored them).
        add(7, cpf, {{"CPFALIEN", Value(cpf)}, {"BEM_NRO", Value(1)}, {"TIPO_BEM", Value(1)},
                     {"ESPC_BEM", Value("CASA RESIDENCIAL")}, {"RUAIMO", Value("RUA")}, {"ENDEIMO", Value("DAS PALMEIRAS")},
                     {"NUMIMO", Value("50")}, {"BAIRIMO", Value("JARDIM")}, {"MUNICIMO", Value("CAMPINAS")},
                     {"UFIMO", Value("SP")}, {"CODNATUR", Value(1)}, {"NATUOPER", Value("Venda")},
                     {"MAISDE1", Value("N")}, {"CPFADQ", Value("222.333.444-05")}, {"NOME_ADQ", Value("JOSE COMPRADOR")},
                     {"DATA_ADQ", Value(Date::from_dmy(15, 4, 2010))}, {"DATA_ALI", Value(Date::from_dmy(10, 8, 2020))},
                     {"VAL_ALI", Value(500000.0)}, {"CUS_ATUAL", Value(300000.0)}, {"GAN_TRIV", Value(200000.0)},
                     {"PERIMP", Value(15.0)}, {"VAL_IMPOSV", Value(30000.0)}, {"IMPPAGO", Value(30000.0)},
                     {"REC_MES08", Value(500000.0)}, {"VAL_TRI08", Value(200000.0)}, {"IMP_DEV08", Value(30000.0)},
                     {"IMP_PAG08", Value(30000.0)}});
        // Stocks: 8,000.00 gained in March against 3,000.00 lost up to 2019.
        add(7, cpf, {{"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(1)}, {"DAY_TRADE", Value("1")},
                     {"REC_MES03", Value(8000.0)}});
        add(7, cpf, {{"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(15)}, {"DAY_TRADE", Value("1")},
                     {"REC_MES01", Value(3000.0)}});
        // The rural year: two revenues, two expenses, a loss of 5,000.00 from earlier years.
        add(15, cpf, {{"ATV_BRASIL", Value("S")}, {"TIPO_LANCA", Value(1)}, {"I3_01OR", Value(50000.0)},
                      {"I3_10OR", Value(30000.0)}, {"I3_06OD", Value(20000.0)}, {"I3_11OD", Value(25000.0)},
                      {"I4R_01", Value(80000.0)}, {"I4R_02", Value(45000.0)}, {"I4R_03", Value(35000.0)},
                      {"I4R_04", Value(5000.0)}, {"I4R_05", Value(5000.0)}, {"I4R_06", Value(16000.0)},
                      {"I4R_07", Value(30000.0)}, {"I6_10", Value(5000.0)}, {"OPT_20", Value("N")},
                      {"I7_1B", Value(20)}, {"I7_3B", Value(8)}, {"I7_5B", Value(5)}});
        add(16, cpf, {{"ATV_BRASIL", Value("S")}, {"I2R_07", Value(1)}, {"I2R_04", Value(100.0)}, {"I2R_05", Value(1)},
                      {"I2R_01", Value("SITIO BOA VISTA")}, {"I2R_06", Value("ESTRADA MUNICIPAL KM 5 - ITU SP")},
                      {"I2R_02", Value(48.5)}, {"I2R_03", Value("12345678")}});
        add(17, cpf, {{"ATV_BRASIL", Value("S")}, {"ITEM", Value(1)}, {"CODIGO", Value(5)}, {"I8R_0", Value(1)},
                      {"I8R_1", Value("TRATOR MASSEY FERGUSON 275 ADQUIRIDO EM 2015")}, {"I8R_2", Value(90000.0)},
                      {"I8R_4", Value(1)}});
        add(18, cpf, {{"ATV_BRASIL", Value("S")}, {"I9R_0", Value(1)}, {"ITEM", Value(1)},
                      {"I9R_1", Value("FINANCIAMENTO PRONAF BANCO DO BRASIL")}, {"I9R_2", Value(40000.0)},
                      {"I9R_3", Value(30000.0)}, {"I9R_4", Value(12000.0)}});
    }
    const std::string cpf = "11144477735";
};

TEST_F(OtherPagesTest, CapitalGainVariableIncomeAndRuralPagesMatchThePrintFilesWrittenByHand) {
    add_client();
    const struct {
        int report, page_choice;
        const char* golden;
    } cases[] = {{6, 1, "ganho_capital_imovel.txt"}, {7, 1, "renda_variavel.txt"}, {3, 1, "atividade_rural_brasil.txt"}};
    for (const auto& k : cases) expect_same(printed(k.page_choice, {}, k.report), golden(k.golden), k.golden);
}

// A sale linked to an asset keeps the asset's street, type and all ("RUA DAS PALMEIRAS"),
// beside the type of its own: the statement prints the type once.
TEST_F(OtherPagesTest, TheSalesStreetTypeIsPrintedOnce) {
    add_client();
    change(7, [](store::Table& t) { return int(t.get("TIPO_BEM").number()) == 1; }, "ENDEIMO",
           Value("RUA DAS PALMEIRAS"));
    const std::string page = printed(1, {}, 6);
    EXPECT_NE(page.find("\nEndereco: RUA DAS PALMEIRAS, 50\n"), std::string::npos) << page;
    EXPECT_EQ(page.find("RUA RUA"), std::string::npos) << page;
    // The whole declaration of this client prints no text over other text.
    (void)printed(1);
    std::string list;
    for (const std::string& l : overlapping_text()) list += "\n" + l;
    EXPECT_TRUE(list.empty()) << "text printed over other text:" << list;
}

TEST_F(OtherPagesTest, RuralPageChoicesPrintOneOfThePages) {
    add_client();
    const std::string first = printed(2, {}, 3), second = printed(3, {}, 3);
    EXPECT_NE(first.find("APURACAO DO RESULTADO"), std::string::npos) << first;
    EXPECT_EQ(first.find("MOVIMENTACAO DO REBANHO"), std::string::npos) << first;
    EXPECT_NE(second.find("MOVIMENTACAO DO REBANHO"), std::string::npos) << second;
    EXPECT_EQ(second.find("APURACAO DO RESULTADO"), std::string::npos) << second;
}

TEST_F(OtherPagesTest, IncomeFromIndividualsAndCashBookMatchThePrintFileWrittenByHand) {
    add_client(false);
    add(2, cpf, {{"I1_1", Value("F")}, {"I1_11", Value("S")}, {"I1_2", Value("ALUGUEL CASA - JOSE INQUILINO")},
                 {"I1_3", Value("22233344405")}, {"I1_401", Value(1500.0)}, {"I1_402", Value(1500.0)},
                 {"I1_403", Value(1500.0)}});
    add(2, cpf, {{"I1_1", Value("L")}, {"I1_11", Value("S")}, {"I1_2", Value("MATERIAL DE ESCRITORIO")},
                 {"I1_405", Value(300.0)}});
    add(2, cpf, {{"I1_1", Value("F")}, {"I1_11", Value("N")}, {"I1_8", Value("33344455560")},
                 {"I1_2", Value("AULAS PARTICULARES")}, {"I1_3", Value("44455566670")}, {"I1_40", Value("33344455560")},
                 {"I1_406", Value(800.0)}});
    op.answer("3");  // income and expenses
    expect_same(printed(6), golden("rendimentos_pessoa_fisica.txt"), "rendimentos_pessoa_fisica.txt");
    // Expenses only: no income section, the dependant has nothing to show.
    op.answer("2");
    const std::string expenses = printed(6);
    EXPECT_NE(expenses.find("\nMATERIAL DE ESCRITORIO"), std::string::npos) << expenses;
    EXPECT_EQ(expenses.find("ALUGUEL"), std::string::npos) << expenses;
    EXPECT_EQ(expenses.find("Dependente CPF"), std::string::npos) << expenses;
}

TEST_F(OtherPagesTest, RuralCashBookMatchesThePrintFileWrittenByHand) {
    add_client(false);
    add(19, cpf, {{"ATV_BRASIL", Value("S")}, {"DT_LC", Value(Date::from_dmy(25, 1, 2020))}, {"DESCR", Value("RACAO")},
                  {"VALOR", Value(3500.0)}, {"TIPOCR", Value("D")}, {"TIPODOC", Value(3)}});
    add(19, cpf, {{"ATV_BRASIL", Value("S")}, {"DT_LC", Value(Date::from_dmy(10, 1, 2020))},
                  {"DESCR", Value("VENDA DE GADO")}, {"VALOR", Value(20000.0)}, {"TIPOCR", Value("C")},
                  {"TIPODOC", Value(1)}, {"NUM_DOC", Value("123")}});
    add(19, cpf, {{"ATV_BRASIL", Value("S")}, {"DT_LC", Value(Date::from_dmy(5, 2, 2020))}, {"DESCR", Value("VACINAS")},
                  {"VALOR", Value(1200.0)}, {"TIPOCR", Value("D")}});
    // An entry of the activity abroad stays out of the book.
    add(19, cpf, {{"ATV_BRASIL", Value("N")}, {"DT_LC", Value(Date::from_dmy(7, 2, 2020))}, {"DESCR", Value("EXTERIOR")},
                  {"VALOR", Value(999.0)}, {"TIPOCR", Value("C")}});
    for (const char* a : {"1", "S", "S"}) op.answer(a);  // the order; a page per month; the summary
    expect_same(printed_with(1, 4), golden("livro_caixa_rural.txt"), "livro_caixa_rural.txt");
}

// The ordinary book: the titular's dated income from individuals and abroad against the dated
// cash-book expenses; undated lines and the dependants' lines stay out.
TEST_F(OtherPagesTest, OrdinaryCashBookTakesTheTitularsDatedLines) {
    add_client(false);
    const auto dated = [&](const char* kind, const char* whose, const char* text, double value, int day) {
        add(2, cpf, {{"I1_1", Value(kind)}, {"I1_11", Value(whose)}, {"I1_2", Value(text)}, {"I1_4", Value(value)},
                     {"DT_LC", Value(Date::from_dmy(day, 3, 2020))}, {"I1_8", Value(*whose == 'N' ? "33344455560" : "")}});
    };
    dated("F", "S", "CONSULTA PACIENTE A", 900.0, 2);
    dated("E", "S", "ALUGUEL EXTERIOR", 600.0, 3);
    dated("L", "S", "ALUGUEL CONSULTORIO", 1000.0, 5);
    dated("F", "N", "AULA DO DEPENDENTE", 300.0, 6);
    add(2, cpf, {{"I1_1", Value("F")}, {"I1_11", Value("S")}, {"I1_2", Value("SEM DATA")}, {"I1_4", Value(50.0)}});
    for (const char* a : {"1", "N"}) op.answer(a);  // the order; the months one after the other
    const std::string book = printed_with(1, 10);
    for (const char* text : {"\n02/03/2020 CONSULTA PACIENTE A", "\n03/03/2020 ALUGUEL EXTERIOR",
                             "\n05/03/2020 ALUGUEL CONSULTORIO",
                             "\n           Totais do Mes                             1.500,00      1.000,00\n"
                             "           Saldo do Mes                                500,00\n",
                             "\nLIVRO CAIXA (Lei Numero 9.250/95 , art. 18)\n"})
        EXPECT_NE(book.find(text), std::string::npos) << text << "\n" << book;
    EXPECT_EQ(book.find("DEPENDENTE"), std::string::npos) << book;
    EXPECT_EQ(book.find("SEM DATA"), std::string::npos) << book;
}

TEST_F(OtherPagesTest, RuralReportsOfOneClientWithoutRuralActivityEndTheRun) {
    add_client(false);
    change(9, [](store::Table&) { return true; }, "TEMRURAL", Value("N"));
    for (int report : {3, 4}) {
        PrintSelection sel;
        sel.QUEIMP = report;
        sel.QUEPAG = 1;
        sel.QUECON = 1;
        sel.MOSIMP = sel.MOSTEL = "N";
        PrintRun run(access, sel, settings());
        run.CPF = cpf;
        SELECIONA(run);
        EXPECT_TRUE(op.saw(report == 3 ? "Contribuinte sem atividade rural" : "Sem atividade rural para o Livro caixa"))
            << report;
        EXPECT_FALSE(fs::exists(root / "trab" / "NAO-DOS.TXT")) << report;
    }
}

// The client's earlier years side by side, oldest first, another client's left out; without
// any, the page says so.
TEST_F(OtherPagesTest, EarlierYearsMatchThePrintFilesWrittenByHand) {
    add_client(false);
    expect_same(printed(1, {}, 16), golden("historicos_sem_cadastro.txt"), "historicos_sem_cadastro.txt");
    add(80, cpf, {{"ANOBASE", Value("2019")}, {"NOMECONTR", Value("MARIA DA SILVA")}, {"COMPLETA", Value("S")},
                  {"RESULTAD", Value(2)}, {"TOTIMPOS", Value(8900.0)}, {"TOTRTRIB", Value(90000.0)}, {"TOTRISEN", Value(4500.0)},
                  {"TOTRTRIE", Value(1200.0)}, {"TOTPAGTO", Value(1250.5)}, {"BASECALC", Value(75000.0)},
                  {"ABATIMEN", Value(15000.0)}, {"ALIQEFET", Value(8.51)}, {"BENSANA", Value(200000.0)},
                  {"BENSBASE", Value(250000.0)}, {"DIVANA", Value(3000.0)}, {"DIVBASE", Value(1000.0)}, {"VALIRPF", Value(1234.56)}});
    add(80, "22233344405", {{"ANOBASE", Value("2018")}, {"TOTRTRIB", Value(777.0)}});
    add(80, cpf, {{"ANOBASE", Value("2018")}, {"NOMECONTR", Value("MARIA DA SILVA")}, {"COMPLETA", Value("N")},
                  {"RESULTAD", Value(1)}, {"TOTIMPOS", Value(2500.0)}, {"TOTRTRIB", Value(60000.0)}, {"TOTRISEN", Value(100.0)},
                  {"BASECALC", Value(48000.0)}, {"ABATIMEN", Value(12000.0)}, {"ALIQEFET", Value(6.66)},
                  {"BENSANA", Value(50000.0)}, {"BENSBASE", Value(60000.0)}, {"DIVANA", Value(700.0)}, {"DIVBASE", Value(800.0)},
                  {"VALIRPF", Value(1500.0)}});
    expect_same(printed(1, {}, 16), golden("historicos.txt"), "historicos.txt");
}

// The activity log of the client: every operator's periods and their total, or one operator's.
TEST_F(OtherPagesTest, ActivityReportListsTheClientsPeriods) {
    add_client(false);
    const auto period = [&](const char* who, const std::string& client, const char* start, const char* end,
                            const char* time) {
        add(73, client, {{"NOMEAG", Value(who)}, {"NOMECONTR", Value("MARIA DA SILVA")},
                         {"DATAUSO", Value(Date::from_dmy(2, 3, 2021))}, {"INIUSO", Value(start)},
                         {"FIMUSO", Value(end)}, {"TEMUSO", Value(time)}});
    };
    period("ANA", cpf, "09:00:00", "09:40:30", "00:40:30");
    period("BETO", cpf, "14:00:00", "15:25:45", "01:25:45");
    period("ANA", "22233344405", "10:00:00", "11:00:00", "01:00:00");  // another client
    const struct {
        const char* all;
        const char* name;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"S", "", {"feita por todos usuarios", "ANA", "BETO", "Tempo Total  02:06:15"}, {"01:00:00"}},
        {"N", "BETO", {"feita por BETO", "01:25:45", "Tempo Total  01:25:45"}, {"ANA", "00:40:30"}},
    };
    for (const auto& k : cases) {
        PrintSelection sel;
        sel.QUEIMP = 15;
        sel.QUECON = 3;
        sel.MOSIMP = sel.MOSTEL = "N";
        PrintRun run(access, sel, settings());
        run.CNOMEUSU = k.name;
        op.answer("1");
        op.answer(k.all);
        SELECIONA(run);
        const std::string out = read(root / "trab" / "NAO-DOS.TXT");
        for (const std::string& text : k.present) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
        for (const std::string& text : k.absent) EXPECT_EQ(out.find(text), std::string::npos) << text << "\n" << out;
    }
}

TEST_F(OtherPagesTest, StatementsWithoutDataSaySo) {
    add_client(false);
    for (int report : {6, 7}) {
        const std::string page = printed(1, {}, report);
        EXPECT_NE(page.find("\nSem informacoes\n"), std::string::npos) << report << "\n" << page;
    }
    // The full declaration leaves both statements out.
    const std::string all = printed(1);
    EXPECT_EQ(all.find("DEMONSTRATIVO"), std::string::npos) << all;
}

// The activity abroad follows Brazil's on its own pages, with its result in dollars.
TEST_F(OtherPagesTest, RuralActivityAbroadFollowsBrazil) {
    add_client(false);
    change(9, [](store::Table&) { return true; }, "RUX_EXTER", Value("S"));
    add(15, cpf, {{"ATV_BRASIL", Value("N")}, {"I4R_01", Value(1000.0)}, {"I4R_03", Value(5000.0)},
                  {"I4R_07", Value(5000.0)}, {"OPT_20E", Value("N")}});
    add(16, cpf, {{"ATV_BRASIL", Value("N")}, {"I2R_07", Value(2)}, {"I2R_04", Value(50.0)}, {"I2R_05", Value(1)},
                  {"I2R_01", Value("ESTANCIA LA PAZ")}, {"CODPAIS", Value("586")}, {"RECEXT", Value(12000.0)},
                  {"DESEXT", Value(2000.0)}, {"VALUSE", Value(10.0)}, {"RESUS", Value(1000.0)}});
    const std::string pages = printed(1, {}, 3);
    const std::size_t brazil = pages.find("ATIVIDADE RURAL - BRASIL"), abroad = pages.find("ATIVIDADE RURAL - EXTERIOR");
    ASSERT_NE(abroad, std::string::npos) << pages;
    EXPECT_LT(brazil, abroad);
    const std::string tail = pages.substr(abroad);
    for (const char* text : {"\n02   50.00   1  ESTANCIA LA PAZ", "\nResultado em US$ ", "\nResultado I em R$ "})
        EXPECT_NE(tail.find(text), std::string::npos) << text << "\n" << tail;
    // Brazil's property and assets stay on Brazil's pages.
    EXPECT_EQ(tail.find("SITIO BOA VISTA"), std::string::npos) << tail;
    EXPECT_EQ(tail.find("TRATOR"), std::string::npos) << tail;
}

// The rural result abroad is converted with the installation's dollar rate, as the program
// converts it: 3,000.00 dollars of revenue less 2,000.00 of expenses at 5.5000 are 5,500.00.
TEST_F(OtherPagesTest, TheRuralResultAbroadTakesTheInstallationsDollarRate) {
    add_client(false);
    change(9, [](store::Table&) { return true; }, "RUX_EXTER", Value("S"));
    add(15, cpf, {{"ATV_BRASIL", Value("N")}, {"OPT_20E", Value("N")}});
    add(16, cpf, {{"ATV_BRASIL", Value("N")}, {"I2R_07", Value(2)}, {"I2R_04", Value(50.0)}, {"I2R_05", Value(1)},
                  {"I2R_01", Value("ESTANCIA LA PAZ")}, {"CODPAIS", Value("586")}, {"RECEXT", Value(3000.0)},
                  {"DESEXT", Value(2000.0)}, {"VALUSE", Value(1.0)}});
    dollar_rate = 5.5;
    const std::string pages = printed(1, {}, 3);
    const std::string abroad = pages.substr(std::min(pages.size(), pages.find("ATIVIDADE RURAL - EXTERIOR")));
    EXPECT_NE(abroad.find("5,5000\n"), std::string::npos) << abroad;
    EXPECT_NE(abroad.find("Resultado I em R$"), std::string::npos) << abroad;
    const std::size_t at = abroad.find("Resultado I em R$");
    EXPECT_NE(abroad.substr(at, abroad.find('\n', at) - at).find("5.500,00"), std::string::npos) << abroad;
}

// The full declaration goes on with the sale, the variable income and the rural pages, and no
// longer says that pages were left out.
TEST_F(OtherPagesTest, FullDeclarationPrintsTheOtherStatementsAndLeavesNoPageOut) {
    add_client();
    const std::string all = printed(1);
    const std::size_t gain = all.find("DEMONSTRATIVO DA APURACAO DO GANHO DE CAPITAL - BEM IMOVEL"),
                      rv = all.find("DEMONSTRATIVO DE APURACAO DE GANHOS EM RENDA VARIAVEL"),
                      rural1 = all.find("APURACAO DO RESULTADO"), rural2 = all.find("MOVIMENTACAO DO REBANHO");
    ASSERT_NE(gain, std::string::npos) << all;
    EXPECT_LT(gain, rv);
    EXPECT_LT(rv, rural1);
    EXPECT_LT(rural1, rural2);
    EXPECT_EQ(all.find("DEMONSTRATIVO DA APURACAO DOS GANHOS DE CAPITAL"), std::string::npos) << all;
    EXPECT_FALSE(op.saw("nesta vers"));
}

// The ordinary cash book of one month (March), with the balance brought forward from the
// months before it and the two terms.
TEST_F(OtherPagesTest, OrdinaryCashBookOfOneMonthMatchesThePrintFileWrittenByHand) {
    add_client(false);
    const auto dated = [&](const char* kind, const char* text, double value, int day, int month) {
        add(2, cpf, {{"I1_1", Value(kind)}, {"I1_11", Value("S")}, {"I1_2", Value(text)}, {"I1_4", Value(value)},
                     {"DT_LC", Value(Date::from_dmy(day, month, 2020))}});
    };
    dated("F", "CONSULTA JANEIRO", 300.0, 15, 1);
    dated("F", "CONSULTA PACIENTE B", 1200.50, 20, 3);
    dated("F", "CONSULTA PACIENTE A", 900.0, 2, 3);
    dated("L", "ALUGUEL CONSULTORIO", 1000.0, 5, 3);
    dated("F", "CONSULTA ABRIL", 700.0, 1, 4);
    preset = [](PrintRun& run) {
        run.months.QUEMES = 2;
        run.months.MES_INIC = run.months.MES_FINAL = 3;
    };
    for (const char* a : {"1", "S"}) op.answer(a);  // the order; the balance brought forward
    expect_same(printed_with(1, 10), golden("livro_caixa_um_mes.txt"), "livro_caixa_um_mes.txt");
    // A month without entries says so, between its heading and its totals.
    preset = [](PrintRun& run) {
        run.months.QUEMES = 2;
        run.months.MES_INIC = run.months.MES_FINAL = 6;
    };
    for (const char* a : {"1", "N"}) op.answer(a);
    const std::string june = printed_with(1, 10);
    EXPECT_NE(june.find("Despesas\n           Sem informacoes\n           Totais do Mes\n"), std::string::npos) << june;
}

TEST_F(OtherPagesTest, ActivityLogOfEveryOperatorMatchesThePrintFileWrittenByHand) {
    add_client(false);
    const auto period = [&](const char* who, const char* start, const char* end, const char* time) {
        add(73, cpf, {{"NOMEAG", Value(who)}, {"NOMECONTR", Value("MARIA DA SILVA")},
                      {"DATAUSO", Value(Date::from_dmy(2, 3, 2021))}, {"INIUSO", Value(start)},
                      {"FIMUSO", Value(end)}, {"TEMUSO", Value(time)}});
    };
    period("ANA", "09:00:00", "09:40:30", "00:40:30");
    period("BETO", "14:00:00", "15:25:45", "01:25:45");
    op.answer("1");  // the order
    op.answer("S");  // every operator
    expect_same(without_folder(printed_with(1, 15)), golden("atividades_todos.txt"), "atividades_todos.txt");
}

// A declaration without income: the cross-check page's percentages of the income (a divisor of
// zero) are blank, those of the spending are printed.
TEST_F(OtherPagesTest, PercentagesOfNoIncomePrintBlank) {
    add_client(false);
    change(1, [](store::Table&) { return true; }, "OUTRDES", Value(20000.0));
    const std::string page = printed(11);
    const std::size_t at = page.find("Gastos pessoais");
    ASSERT_NE(at, std::string::npos) << page;
    const std::string spending = page.substr(at, page.find('\n', at) - at);
    EXPECT_EQ(spending.substr(spending.size() - 6), "100.00") << spending;  // of the spending; none of the income
    EXPECT_EQ(spending.find("100.00"), spending.size() - 6) << spending;
    for (const char* garbage : {"nan", "inf", "*"}) EXPECT_EQ(page.find(garbage), std::string::npos) << garbage << "\n" << page;
    const std::size_t total = page.find("TOTAL DAS RECEITAS");
    ASSERT_NE(total, std::string::npos) << page;
    const std::string income = page.substr(total, page.find('\n', total) - total);
    EXPECT_EQ(income.find("100"), std::string::npos) << income;
}

// The client register (report 12) of a folder of three clients.
class RegisterTest : public DeclarationTest {
protected:
    void SetUp() override {
        DeclarationTest::SetUp();
        add(9, "11144477735",
            {{"NOMECONTR", Value("MARIA DA SILVA")}, {"TIPOEND", Value("RUA")}, {"ENDERECO", Value("DAS FLORES")},
             {"NUMERO", Value("100")}, {"COMPLEM", Value("APTO 12")}, {"BAIRRO", Value("CENTRO")},
             {"CEP", Value("01001000")}, {"MUNICIPIO", Value("SAO PAULO")}, {"UF", Value("SP")},
             {"DDDTEL", Value("11")}, {"TELEFO", Value("32223333")}, {"TELCELU", Value("987654321")},
             {"EMAIL", Value("maria@exemplo.com.br")}, {"NASCIMENTO", Value(Date::from_dmy(10, 5, 1970))},
             {"ESTATUS", Value(5)}, {"VALOREC", Value(350.0)}, {"IMPPGRE", Value(1200.50)}});
        add(9, "22233344405",
            {{"NOMECONTR", Value("ANTONIO PEREIRA")}, {"TIPOEND", Value("AVENIDA")}, {"ENDERECO", Value("BRASIL")},
             {"NUMERO", Value("2000")}, {"BAIRRO", Value("GUANABARA")}, {"CEP", Value("13010-000")},
             {"MUNICIPIO", Value("CAMPINAS")}, {"UF", Value("SP")}, {"ESTATUS", Value(2)},
             {"VALOREC", Value(250.0)}, {"IMPPGRE", Value(-800.0)}});
        add(9, "52998224725",
            {{"NOMECONTR", Value("CARLA NUNES")}, {"TIPOEND", Value("RUA")}, {"ENDERECO", Value("DO OUVIDOR")},
             {"NUMERO", Value("50")}, {"CEP", Value("20040002")}, {"MUNICIPIO", Value("RIO DE JANEIRO")},
             {"UF", Value("RJ")}, {"DDDTEL", Value("21")}, {"TELEFO", Value("22334455")},
             {"EMAIL", Value("carla@exemplo.com.br")}, {"ESTATUS", Value(9)}});
    }

    // Report 12 over every client on sheet kind `sheet` (1 labels, 2 a list); the answers after
    // the order of the run are given in `answers`.
    std::string listing(int sheet, const std::vector<std::string>& answers, int whose = 3, const std::string& cpf = {}) {
        PrintSelection sel;
        sel.QUEIMP = 12;
        sel.QUEMOD = sheet;
        sel.QUECON = whose;
        sel.MOSIMP = sel.MOSTEL = "N";
        PrintRun run(access, sel, settings());
        run.status_first = statuses.first;  // the range a "No" to every status keeps
        run.status_last = statuses.second;
        run.CPF = cpf;
        if (whose == 3) op.answer("1");  // the run's order
        for (const std::string& a : answers) op.answer(a);
        SELECIONA(run);
        std::string out;
        for (const PrintedPage& p : layout_print_file(read(root / "trab" / "NAO-DOS.TXT"))) {
            std::vector<std::string> lines;
            for (const PrintedLine& l : p.lines) lines.push_back(l.cells());
            while (!lines.empty() && lines.back().empty()) lines.pop_back();
            if (lines.empty()) continue;
            if (!out.empty()) out += "\f\n";
            for (const std::string& l : lines) out += l + "\n";
        }
        return without_folder(out);
    }

    std::pair<int, int> statuses{1, 99};

    // The CPFs of a list, in the order printed.
    static std::vector<std::string> cpfs_of(const std::string& out) {
        std::vector<std::string> found;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);)
            if (l.size() > 14 && l[3] == '.' && l[7] == '.' && l[11] == '-') found.push_back(l.substr(0, 14));
        return found;
    }
};

TEST_F(RegisterTest, EachLayoutMatchesThePrintFileWrittenByHand) {
    const struct {
        int sheet;
        std::vector<std::string> answers;  // layout, order, tax, every status
        const char* golden;
    } cases[] = {
        {2, {"1", "2", "1", "S"}, "cadastro_resumido.txt"},
        {2, {"2", "2", "1", "S"}, "cadastro_completo.txt"},
        {1, {"5", "1", "S"}, "cadastro_etiquetas.txt"},  // labels: no layout asked; by postal code
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.golden);
        expect_same(listing(k.sheet, k.answers), golden(k.golden), k.golden);
        EXPECT_EQ(op.unused_answers(), 0u);
    }
    EXPECT_FALSE(op.saw("nesta vers"));
}

TEST_F(RegisterTest, OrdersAndFiltersChooseTheClients) {
    const std::string maria = "111.444.777-35", antonio = "222.333.444-05", carla = "529.982.247-25";
    const struct {
        const char* name;
        std::vector<std::string> answers;  // layout, order, tax, every status (else 3 to 9)
        std::vector<std::string> printed;
    } cases[] = {
        {"by CPF", {"1", "1", "1", "S"}, {maria, antonio, carla}},
        {"by status", {"1", "3", "1", "S"}, {antonio, maria, carla}},
        {"by city", {"1", "4", "1", "S"}, {antonio, carla, maria}},
        {"by fee", {"1", "6", "1", "S"}, {carla, antonio, maria}},
        {"refunds only", {"1", "1", "2", "S"}, {antonio}},
        {"no tax only", {"1", "1", "3", "S"}, {carla}},
        {"tax to pay only", {"1", "1", "4", "S"}, {maria}},
        {"status 3 to 9", {"1", "1", "1", "N"}, {maria, carla}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        statuses = {3, 9};
        const std::string out = listing(2, k.answers);
        EXPECT_EQ(cpfs_of(out), k.printed) << out;
        EXPECT_NE(out.find("Total de contribuintes.... " + std::to_string(k.printed.size())), std::string::npos) << out;
    }
}

// The register lists the clients of the selection: the one client of a run of one, the marked
// ones; each only once, however many clients the run covers.
TEST_F(RegisterTest, TheSelectionChoosesWhoIsListed) {
    EXPECT_EQ(cpfs_of(listing(2, {"1", "1", "1"}, 1, "22233344405")), std::vector<std::string>{"222.333.444-05"});
    access.close(9);  // the run leaves the register open; the marks are written apart
    change(9, [](store::Table& t) { return trim(t.get("CPF").text()) != "22233344405"; }, "IMPRE", Value("S"));
    const std::string marked = listing(2, {"1", "2", "1", "S"}, 2);
    EXPECT_EQ(cpfs_of(marked), (std::vector<std::string>{"529.982.247-25", "111.444.777-35"})) << marked;
    EXPECT_EQ(op.unused_answers(), 0u);
}

// Filters that leave nobody: the operator is told and nothing is printed.
TEST_F(RegisterTest, NoClientInTheConditionsIsSaidAndNothingPrinted) {
    statuses = {10, 20};
    const std::string out = listing(2, {"1", "1", "1", "N"});
    EXPECT_TRUE(op.saw(cp("Não houve contribuinte nas condições escolhidas")));
    EXPECT_EQ(out.find("RELACAO"), std::string::npos) << out;
}

}  // namespace
}  // namespace tarvo::reports::test
