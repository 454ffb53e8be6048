#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <sstream>

#include "core/operator.h"
#include "darf/slip.h"
#include "reports/print_file.h"
#include "reports/print_layout.h"
#include "store/access.h"
#include "model/declaration.h"
#include "reports/pdf_render.h"
#include "tests/support/pdf_words.h"

namespace tarvo::darf::test {
namespace {

namespace fs = std::filesystem;

Date dmy(int d, int m, int y) { return Date::from_dmy(d, m, y); }

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// March's Carnê-Leão, nothing paid, paid on 30/06/2021 with the 20 % fine and 3.39 % interest.
Darf carne_leao() {
    Darf d;
    d.kind = CARNE_LEAO;
    d.month = 3;
    d.DF_CODIG = "0190";
    d.DF_PERIODO = dmy(31, 3, 2020);
    d.DF_VCTO = dmy(30, 4, 2020);
    d.DF_PGTO = dmy(30, 6, 2021);
    d.IMPO_REAL = d.due = 505.64;
    d.income = 5000;
    d.VAL_MULTA = 101.13;
    d.VAL_JURO = 17.14;
    d.VAL_TOTAL = 623.91;
    d.name = "ANA MARIA SILVA";
    d.cpf = "11144477735";
    d.phone = "912345678";
    return d;
}

Darf quota(int k, int of, double value, bool only_values = false) {
    Darf d;
    d.kind = QUOTA;
    d.quota = k;
    d.quotas = of;
    d.only_quota_values = only_values;
    d.DF_CODIG = "0211";
    d.DF_PERIODO = dmy(31, 12, 2020);
    const Date due[] = {dmy(31, 5, 2021), dmy(30, 6, 2021), dmy(30, 7, 2021)};
    d.DF_VCTO = due[k - 1];
    d.DF_PGTO = dmy(31, 5, 2021);
    d.IMPO_REAL = d.due = value;
    d.VAL_TOTAL = value;
    d.name = "ANA MARIA SILVA";
    d.cpf = "11144477735";
    return d;
}

// The print file as sheets of lines, sheets separated by a form-feed line.
std::string printed(const std::vector<Darf>& darfs, SlipOptions options) {
    std::string bytes;
    reports::PrintFile out;
    out.to_memory(&bytes);
    FAZ_DARF(out, darfs, options);
    std::string text;
    for (const reports::PrintedPage& p : reports::layout_print_file(bytes)) {
        std::vector<std::string> lines;
        for (const reports::PrintedLine& l : p.lines) lines.push_back(l.cells());
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        if (lines.empty()) continue;
        if (!text.empty()) text += "\f\n";
        for (const std::string& l : lines) text += l + "\n";
    }
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The row numbers (counted from the sheet's top) of the lines that hold `text`.
std::vector<int> rows_with(const std::string& text, const std::string& what) {
    std::vector<int> rows;
    int row = 0;
    for (const std::string& l : lines_of(text)) {
        if (l == "\f") {
            row = 0;
            continue;
        }
        if (l.find(what) != std::string::npos) rows.push_back(row);
        ++row;
    }
    return rows;
}

void expect_golden(const std::string& actual, const std::string& name) {
    const char* source = std::getenv("TARVO_SOURCE_DIR");
    const std::string expected = read(fs::path(source ? source : ".") / "tests" / "darf" / "golden" / name);
    ASSERT_FALSE(expected.empty()) << name << " not found (TARVO_SOURCE_DIR)";
    const std::vector<std::string> a = lines_of(actual), e = lines_of(expected);
    for (std::size_t i = 0; i < std::max(a.size(), e.size()); ++i) {
        const std::string la = i < a.size() ? a[i] : "(end)", le = i < e.size() ? e[i] : "(end)";
        if (la != le) {
            ADD_FAILURE() << name << ", line " << i + 1 << "\n  printed: " << la << "\n  written: " << le;
            return;
        }
    }
}

TEST(DarfSlip, EachPaperMatchesTheFormWrittenByHand) {
    expect_golden(printed({carne_leao()}, {FOLHA_AVULSA, 1, 0}), "loose.txt");  // at least two copies
    expect_golden(printed({carne_leao()}, {FORMULARIO_CONTINUO, 1, 0}), "continuous.txt");
    expect_golden(printed({carne_leao()}, {PRE_IMPRESSO, 1, 2}), "pre_printed.txt");
}

TEST(DarfSlip, LooseSheetCopiesInPairsNeverSplit) {
    // Two copies on one sheet 8 blank lines apart; a third and a fourth on a new sheet.
    const std::string two = printed({carne_leao()}, {FOLHA_AVULSA, 2, 0});
    EXPECT_EQ(rows_with(two, "MINISTERIO DA FAZENDA"), (std::vector<int>{5, 38}));
    EXPECT_EQ(rows_with(two, "Modelo Aprovado"), (std::vector<int>{27, 60}));
    const std::string three = printed({carne_leao()}, {FOLHA_AVULSA, 3, 0});
    EXPECT_EQ(rows_with(three, "MINISTERIO DA FAZENDA"), (std::vector<int>{5, 38, 5}));
    EXPECT_EQ(std::count(three.begin(), three.end(), '\f'), 1);
    // Two DARFs: each begins its own sheet.
    const std::string darfs = printed({carne_leao(), carne_leao()}, {FOLHA_AVULSA, 2, 0});
    EXPECT_EQ(std::count(darfs.begin(), darfs.end(), '\f'), 1);
}

TEST(DarfSlip, AQuotaBelowTenCarriesTheWarnings) {
    const Darf small = quota(1, 1, 8.50);
    const std::array<std::string, 5> l = PREENCHE(small);
    EXPECT_EQ(l[1], "Imposto devido..... R$         8,50");
    EXPECT_EQ(l[2], "VALOR INFERIOR R$ 10,00 - NAO PAGAR");
    EXPECT_EQ(l[3], "SOME C/OUTROS DARFS DO MESMO CODIGO");
    EXPECT_EQ(l[4], "Pagto. da quota 1 de 1 do IRPF/2021");

    const std::string loose = printed({small}, {FOLHA_AVULSA, 1, 0});
    EXPECT_EQ(rows_with(loose, " |VALOR INFERIOR R$ 10,00 - NAO PAGAR|" + std::string(41, ' ') + "|"),
              (std::vector<int>{24, 56}));  // the form's warning rows, each copy (24 rows a form)
    EXPECT_EQ(rows_with(loose, " |SOME C/OUTROS DARFS DO MESMO CODIGO|" + std::string(41, ' ') + "|"),
              (std::vector<int>{25, 57}));

    const std::string continuous = printed({small}, {FORMULARIO_CONTINUO, 1, 0});
    const std::vector<std::string> rows = lines_of(continuous);
    ASSERT_GE(rows.size(), 21u);
    EXPECT_EQ(rows[19].substr(40), "VALOR INFERIOR A R$ 10,00 - NAO PAGAR");
    EXPECT_EQ(rows[20].substr(40), " SOME C/OUTROS DARFS DO MESMO CODIGO");
}

TEST(DarfSlip, SeveralQuotasWithTheirValuesOnly) {
    std::vector<Darf> quotas;
    for (int k = 1; k <= 3; ++k) quotas.push_back(quota(k, 3, 1000, true));
    const std::string text = printed(quotas, {FOLHA_AVULSA, 1, 0});
    // Interest and total boxes empty on every slip; the SELIC notice on the second and third.
    for (const std::string& l : lines_of(text)) {
        if (l.find("09-Valor dos juros") != std::string::npos || l.find("10-Valor Total") != std::string::npos) {
            EXPECT_EQ(l.substr(60), "|" + std::string(18, ' ') + "|") << l;
        }
    }
    EXPECT_EQ(rows_with(text, "|DESDE QUE COLOQUE NO VALOR DOS     |").size(), 4u);  // two copies each
    EXPECT_EQ(rows_with(text, "|JUROS A CORRECAO DA SELIC          |").size(), 4u);
    EXPECT_EQ(rows_with(text, "Valido p/ pagamento ate 30/07/2021").size(), 2u);  // its own due date

    // Paid together, the charges are printed.
    quotas[1].only_quota_values = false;
    quotas[1].VAL_JURO = 10;
    quotas[1].VAL_TOTAL = 1010;
    EXPECT_EQ(rows_with(printed({quotas[1]}, {FOLHA_AVULSA, 1, 0}), "10-Valor Total        |        1.010,00").size(),
              2u);
}

TEST(DarfSlip, ValidityLine) {
    struct Case { Date due, paid; double fine; const char* word; Date shown; };
    const Case cases[] = {
        {dmy(30, 4, 2020), dmy(30, 4, 2020), 0, "dia", dmy(30, 4, 2020)},       // on the due date
        {dmy(30, 4, 2020), dmy(6, 5, 2020), 1.98, "dia", dmy(6, 5, 2020)},      // late: that day only
        {dmy(30, 4, 2020), dmy(15, 9, 2020), 20, "ate", dmy(30, 9, 2020)},      // capped: the month
        {dmy(30, 4, 2020), dmy(10, 4, 2020), 0, "ate", dmy(30, 4, 2020)},       // ahead
        {dmy(29, 1, 2021), dmy(10, 12, 2020), 0, "ate", dmy(30, 12, 2020)},     // December's last day
    };
    for (const auto& c : cases) {
        Darf d = carne_leao();
        d.DF_VCTO = c.due;
        d.DF_PGTO = c.paid;
        d.IMPO_REAL = 100;
        d.VAL_MULTA = c.fine;
        const Validity v = validity(d);
        EXPECT_EQ(v.word, c.word) << DTOC(c.paid);
        EXPECT_EQ(DTOC(v.date), DTOC(c.shown)) << DTOC(c.paid);
    }
}

TEST(DarfSlip, TypedLinesAndNothingForAZeroPrincipal) {
    Darf typed = carne_leao();
    typed.kind = QUALQUER;
    typed.DF_CODIG = "1234";
    typed.DF_OUTR = {"LINHA UM", "LINHA DOIS", "LINHA TRES", "LINHA QUATRO", "LINHA CINCO"};
    const std::vector<std::string> rows = lines_of(printed({typed}, {FORMULARIO_CONTINUO, 1, 0}));
    ASSERT_GE(rows.size(), 17u);
    EXPECT_EQ(rows[10].substr(0, 9), " LINHA UM");
    EXPECT_EQ(rows[12].substr(0, 12), " LINHA CINCO");
    EXPECT_EQ(rows[13], " LINHA DOIS");
    EXPECT_EQ(rows[14].substr(0, 11), " LINHA TRES");
    EXPECT_EQ(rows[16].substr(0, 13), " LINHA QUATRO");

    Darf zero = carne_leao();
    zero.IMPO_REAL = 0;
    for (int paper : {FOLHA_AVULSA, FORMULARIO_CONTINUO, PRE_IMPRESSO})
        EXPECT_EQ(printed({zero}, {paper, 2, 0}), "") << paper;
}

// The telephone of box 01 by its digit count, on every paper.
TEST(DarfSlip, TelephoneByItsDigitCount) {
    for (const auto& [stored, shown] : std::vector<std::pair<std::string, std::string>>{
             {"30781234", "3078-1234"}, {"912345678", "91234-5678"}}) {
        Darf d = carne_leao();
        d.phone = stored;
        for (int paper : {FOLHA_AVULSA, FORMULARIO_CONTINUO, PRE_IMPRESSO}) {
            const std::string text = printed({d}, {paper, 1, 0});
            const std::size_t at = text.find(shown);
            ASSERT_NE(at, std::string::npos) << paper << "\n" << text;
            EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(text[at + shown.size()]))) << paper << "\n" << text;
        }
    }
}

TEST(DarfSlip, TextsByKind) {
    Darf paid_less = carne_leao();
    paid_less.paid = 100;
    paid_less.due = 605.64;
    EXPECT_EQ(PREENCHE(paid_less), (std::array<std::string, 5>{"", "Valor Devido...... R$        605,64",
                                                                "V. Recolhido...... R$        100,00",
                                                                "Diferenca......... R$        505,64",
                                                                "Diferenca no C.Leao de Marco  /2020"}));
    Darf gain;
    gain.kind = GANHO_CAPITAL;
    gain.gain = 2;
    gain.gain_kind = 2;
    gain.abroad = true;
    gain.month = 12;
    gain.base = 1000;
    gain.IMPO_REAL = 150;
    EXPECT_EQ(PREENCHE(gain), (std::array<std::string, 5>{"Ganho em Movel no Exterior", "Base de calculo.....R$     1.000,00",
                                                           "Imposto.............R$       150,00", "",
                                                           "GCAP nro 02 em Dezembro /2020"}));
    Darf fine;
    fine.kind = MULTA_ATRASO;
    fine.due = 500;
    fine.months_late = 2;
    fine.fine_before_limits = 10;
    fine.IMPO_REAL = 165.74;
    EXPECT_EQ(PREENCHE(fine), (std::array<std::string, 5>{"Multa maxima pelo atraso     100,00",
                                                           "Multa minima pelo atraso     165,74",
                                                           "02 meses de atraso  =         10,00",
                                                           "Valor da multa........       165,74",
                                                           "Multa pelo atraso na entrega       "}));
    Darf stocks;
    stocks.kind = RENDA_VARIAVEL;
    stocks.month = 5;
    stocks.base = 1000;
    stocks.due = 150;
    stocks.paid = 30;
    stocks.IMPO_REAL = 120;
    EXPECT_EQ(PREENCHE(stocks)[4], "Pago menor R.Variavel Maio    /2020");
}

TEST(DarfSlip, DocumentNames) {
    EXPECT_EQ(FAZONOME({quota(1, 3, 1000)}), "Darf Quota 1 -  do IRPF2021 - ANA SILVA");
    EXPECT_EQ(FAZONOME({quota(1, 3, 1000), quota(2, 3, 1000), quota(3, 3, 1000)}),
              "Darf Quotas 1 ate 3 -  do IRPF2021 - ANA SILVA");
    EXPECT_EQ(FAZONOME({carne_leao()}), "Darf CLeao - 03-2020 - ANA SILVA");
}

TEST(DarfSlip, BatchLinesAndAPrintFileThatCannotBeWritten) {
    EXPECT_EQ(batch_line(carne_leao()), "11144477735;0190;31/03/2020;30/04/2020;505.64;101.13;17.14;623.91");
    ScriptedOperator op;
    store::Access access{op};
    Declaration decl{access};
    decl.reg.CPF = "11144477735";
    decl.reg.NOMECONTR = "ANA MARIA SILVA";
    EXPECT_FALSE(print_batch(op, decl, {carne_leao()}, "/nonexistent/folder"));
    ASSERT_EQ(op.texts(ScriptedOperator::Kind::Error).size(), 1u);
    EXPECT_NE(op.texts(ScriptedOperator::Kind::Error)[0].find("DARF-11144477735ANA SILVA.TXT"), std::string::npos);
}

// The batch's printed DARFs: none at all for a client without a DARF to print; the slip's PDF
// has every line of the drawn form, its right border too, inside the A4 sheet's margins.
TEST(DarfSlip, BatchFilesOnlyWithDarfsAndTheWholeSlipOnTheSheet) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("darf_saida_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ScriptedOperator op;
    store::Access access{op};
    Declaration decl{access};
    decl.reg.CPF = "11144477735";
    decl.reg.NOMECONTR = "ANA MARIA SILVA";
    Darf zero = carne_leao();
    zero.IMPO_REAL = 0;
    for (const std::vector<Darf>& none : {std::vector<Darf>{}, std::vector<Darf>{zero}}) {
        EXPECT_TRUE(print_batch(op, decl, none, dir.string()));
        EXPECT_TRUE(fs::is_empty(dir)) << none.size();
    }
    ASSERT_TRUE(print_batch(op, decl, {carne_leao()}, dir.string()));
    const fs::path pdf = dir / "DARF-11144477735ANA SILVA.PDF";
    ASSERT_TRUE(fs::exists(dir / "DARF-11144477735ANA SILVA.TXT"));
    ASSERT_TRUE(fs::exists(pdf));
    const tarvo::test::PdfWords read = tarvo::test::pdf_words(pdf.string());
    if (!read.read) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ASSERT_FALSE(read.words.empty());
    const tarvo::test::PdfWord* right = &read.words.front();
    for (const tarvo::test::PdfWord& w : read.words) {
        EXPECT_GE(w.x_min, reports::kPdfMargin - 0.5) << w.text;
        EXPECT_LE(w.x_max, read.width - reports::kPdfMargin + 0.5) << w.text;
        if (w.x_max > right->x_max) right = &w;
    }
    // The rightmost text is the form's right border, at the margin.
    EXPECT_TRUE(right->text.back() == '+' || right->text.back() == '|') << right->text;
    EXPECT_GT(right->x_max, read.width - reports::kPdfMargin - 2);
    fs::remove_all(dir);
}

}  // namespace
// Runs `write` in a child process whose files may not grow beyond `limit` bytes (a disk that
// fills up), the signal of that limit ignored so that the write fails instead; the child's
// answer (true, false), or nothing when it did not end normally.
std::optional<bool> with_file_size_limit(rlim_t limit, const std::function<bool()>& write) {
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &r);
        ::_exit(write() ? 10 : 11);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 10 && WEXITSTATUS(status) != 11)) return std::nullopt;
    return WEXITSTATUS(status) == 10;
}

TEST(DarfSlip, PrintFilesThatDoNotFitOnTheDiskAreNotLeftBehind) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("darf_disco" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ScriptedOperator op;
    store::Access access{op};
    Declaration decl{access};
    decl.reg.CPF = "11144477735";
    decl.reg.NOMECONTR = "ANA MARIA SILVA";
    // The print file of two DARFs does not fit.
    EXPECT_EQ(with_file_size_limit(1000, [&] { return print_batch(op, decl, {carne_leao(), carne_leao()}, folder.string()); }),
              std::optional<bool>(false));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // A PDF the library could not write whole is no PDF.
    const std::string pdf = (folder / "DARF.PDF").string();
    const std::string text = printed({carne_leao()}, {FOLHA_AVULSA, 2, 0});
    EXPECT_EQ(with_file_size_limit(200, [&] { return reports::render_pdf(text, pdf, "Darfes"); }), std::optional<bool>(false));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // With room the same files are written.
    EXPECT_EQ(with_file_size_limit(1 << 20, [&] { return print_batch(op, decl, {carne_leao()}, folder.string()); }),
              std::optional<bool>(true));
    EXPECT_TRUE(std::filesystem::exists(folder / "DARF-11144477735ANA SILVA.PDF"));
    EXPECT_GT(std::filesystem::file_size(folder / "DARF-11144477735ANA SILVA.PDF"), 200u);
    std::filesystem::remove_all(folder);
}

}  // namespace tarvo::darf::test
