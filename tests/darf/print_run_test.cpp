// Report 5 of the print run: the DARFs of the chosen clients printed and routed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "darf/screen.h"
#include "reports/print_selection.h"
#include "reports/print_service.h"
#include "data/embedded.h"
#include "store/catalogue.h"
#include "store/shipped.h"
#include "tests/reports/reports_fixture.h"

namespace tarvo::darf::test {
namespace {

using reports::PrintRun;
using tarvo::PrintSelection;
using reports::PrintService;

// A printer that takes PDF jobs and keeps their titles and files.
class PdfPrinter : public PrintService {
public:
    std::vector<std::string> printers() override { return {"LASER"}; }
    std::string default_printer() override { return "LASER"; }
    int submit(const std::string&, const std::string& file, const std::string& title, bool raw, int,
               std::string*) override {
        jobs.push_back({title, file, raw});
        return int(jobs.size());
    }
    struct Job {
        std::string title, file;
        bool raw;
    };
    std::vector<Job> jobs;
};

class DarfPrintRunTest : public reports::test::ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        // The installation's SELIC rates.
        const store::TableDef* ufirm = store::find_table(51);
        for (const auto& f : embedded_data_files()) {
            if (f.name == "UFIRM.csv") {
                ASSERT_EQ(store::build_table_from_csv(*ufirm, f.content, access.path_of(*ufirm)), "");
            }
        }
        client("11144477735", "ANA MARIA SILVA", 2, "");
        client("22233344405", "JOAO PEREIRA", 2, "S");  // automatic debit
        client("33344455560", "CARLA SOUZA", 3, "");
        settings_.VCTO = {Date::from_dmy(31, 5, 2021), Date::from_dmy(30, 6, 2021), Date::from_dmy(30, 7, 2021)};
    }
    // A client whose tax to pay makes quotas of 1,234.56: income of 100,000.00 in the
    // simplified model pays 12,460.23, less what was withheld.
    void client(const std::string& cpf, const std::string& name, int quotas, const char* debit) {
        add(9, cpf, {{"NOMECONTR", Value(name)}, {"USAPADRAO", Value("S")}, {"DEBITAUT", Value(debit)}, {"IMPRE", Value("S")}});
        add(1, cpf, {{"QTD_QUOTA", Value(quotas)}});
        add(2, cpf, {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_4", Value(100000.0)},
                     {"I1_5", Value(12460.23 - quotas * 1234.56)}});
    }
    // A run of report 5 with the DARF choice preset (no screen).
    void run_darfs(PrintSelection& sel, const std::string& output, DarfChoice choice, PdfPrinter& printer,
                   const std::string& cpf = {}) {
        PrintRun run(access, sel, settings(output));
        run.service = &printer;
        run.CPF = cpf;
        auto state = std::make_shared<DarfRun>(settings_);
        state->choice = choice;
        run.darfs = state.get();
        reports::SELECIONA(run);
    }
    static PrintSelection darf_selection(int whose) {
        PrintSelection sel;
        sel.QUEIMP = 5;
        sel.QUECON = whose;
        sel.MOSIMP = sel.MOSTEL = "N";
        return sel;
    }
    static std::string pdf_text(const std::string& pdf) {
        const std::string txt = pdf + ".txt";
        if (std::system(("pdftotext -layout '" + pdf + "' '" + txt + "' 2>/dev/null").c_str()) != 0) return {};
        return read(txt);
    }

    DarfSettings settings_;
};

TEST_F(DarfPrintRunTest, TheFirstQuotaOfOneClientGoesToThePrinterAsAPdf) {
    PrintSelection sel = darf_selection(1);
    DarfChoice quota1;
    quota1.payment = Date::from_dmy(31, 5, 2021);
    PdfPrinter printer;
    run_darfs(sel, "LASER", quota1, printer, "11144477735");
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].title, "Darf Quota 1 -  do IRPF2021 - ANA SILVA");
    EXPECT_FALSE(printer.jobs[0].raw);
    // Two copies on the loose sheet; not routed a second time at the end of the run.
    const std::string file = read(root / "trab" / "NAO-DOS.TXT");
    EXPECT_EQ(file, "");  // the run's file was routed and started anew
    EXPECT_FALSE(op.saw("Nada para imprimir"));
    if (std::system("pdftotext -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    const std::string text = pdf_text(printer.jobs[0].file);
    for (const char* want : {"0211", "31/05/2021", "1.234,56", "Pagto. da quota 1 de 2 do IRPF/2021", "dia 31/05/2021"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

TEST_F(DarfPrintRunTest, EveryMarkedClientWithTheSameChoiceButAutomaticDebit) {
    PrintSelection sel = darf_selection(2);
    DarfChoice quota2;
    quota2.first = quota2.last = 2;
    quota2.payment = Date::from_dmy(30, 6, 2021);
    PdfPrinter printer;
    run_darfs(sel, "LASER", quota2, printer);
    // Ana and Carla have a second quota; Joao pays by automatic debit.
    ASSERT_EQ(printer.jobs.size(), 2u);
    EXPECT_EQ(printer.jobs[0].title, "Darf Quota 2 -  do IRPF2021 - ANA SILVA");
    EXPECT_EQ(printer.jobs[1].title, "Darf Quota 2 -  do IRPF2021 - CARLA SOUZA");
    if (std::system("pdftotext -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    // On its due date the second quota carries the 1 % of the month of payment.
    const std::string text = pdf_text(printer.jobs[1].file);
    for (const char* want : {"30/06/2021", "1.234,56", "12,35", "1.246,91"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

TEST_F(DarfPrintRunTest, APrintFileThatCannotBeOpenedEndsTheRun) {
    std::filesystem::create_directories(root / "trab" / "NAO-DOS.TXT" / "X");
    PrintSelection sel = darf_selection(2);
    DarfChoice quota1;
    quota1.payment = Date::from_dmy(31, 5, 2021);
    PdfPrinter printer;
    run_darfs(sel, "LASER", quota1, printer);
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_TRUE(op.saw("criar o arquivo"));
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Error).size(), 1u);  // once, not once a client
}

}  // namespace
}  // namespace tarvo::darf::test
