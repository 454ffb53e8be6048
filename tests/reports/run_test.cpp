// The print run over selected clients, copies, the copy per client, and the printed
// declaration of a fixture client against print files written by hand.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <tuple>

#include "core/cp850.h"
#include "reports/print_layout.h"
#include "reports/print_service.h"
#include "tests/reports/reports_fixture.h"

namespace tarvo::reports::test {
namespace {

class RunTest : public ReportsTest {
protected:
    void add_client(const std::string& cpf, const std::string& name, const std::string& folder = {}) {
        add(9, cpf, {{"NOMECONTR", Value(name)}, {"ESTATUS", Value(1)}, {"USAPADRAO", Value("N")}}, folder);
        add(1, cpf, {{"INDALERTA", Value(10)}}, folder);
        add(2, cpf, {{"I1_1", Value("J")}, {"I1_2", Value("EMPRESA DE " + name)}, {"I1_3", Value("12.345.678/0001-95")},
                     {"I1_4", Value(30000.0)}, {"I1_5", Value(1000.0)}},
            folder);
    }

    // The sheets of a print file, each as its lines of text.
    static std::vector<std::vector<std::string>> sheets(const std::string& bytes) {
        std::vector<std::vector<std::string>> out;
        for (const PrintedPage& p : layout_print_file(bytes)) {
            std::vector<std::string> lines;
            for (const PrintedLine& l : p.lines) lines.push_back(l.cells());
            out.push_back(lines);
        }
        return out;
    }
    static int count(const std::string& haystack, const std::string& needle) {
        int n = 0;
        for (std::size_t p = 0; (p = haystack.find(needle, p)) != std::string::npos; p += needle.size()) ++n;
        return n;
    }
};

TEST_F(RunTest, AllFoldersRunWritesOnePrintFileWithEachClientsPages) {
    add_client("11144477735", "MARIA DA SILVA");
    add_client("22233344405", "JOAO PEREIRA");
    add_client("33344455560", "ANA COSTA", (root / "dados2").string());
    PrintSelection sel;
    sel.QUEIMP = 1;
    sel.QUEPAG = 5;  // page 1 only
    sel.QUECON = 4;
    sel.MOSIMP = sel.MOSTEL = "N";
    PrintRun run(access, sel, settings());
    // The folder list of the terminal; a folder becomes the data folder plainly.
    struct Folders : PrintRunServices {
        Folders(store::Access& a, const fs::path& r) : access(a), root(r) {}
        store::Access& access;
        fs::path root;
        std::vector<std::string> folders() override {
            return {(root / "dados").string(), (root / "falta").string(), (root / "dados2").string()};
        }
        bool change_folder(const std::string& folder) override {
            access.settings.data_folder = folder;
            return true;
        }
    } folders(access, root);
    run.services = &folders;
    op.answer("1");  // in CPF order
    SELECIONA(run);
    const std::string bytes = read(root / "trab" / "NAO-DOS.TXT");
    ASSERT_FALSE(bytes.empty());
    // One sheet per client, in CPF order, folder by folder.
    const auto pages = sheets(bytes);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0][1], "Nome: MARIA DA SILVA");
    EXPECT_EQ(pages[1][1], "Nome: JOAO PEREIRA");
    EXPECT_EQ(pages[2][1], "Nome: ANA COSTA");
    for (const auto& p : pages)
        EXPECT_NE(std::find_if(p.begin(), p.end(), [](const std::string& l) { return l.find("30.000,00") != std::string::npos; }),
                  p.end());
    // The data folder is the one of before the run; the terminal's declaration copies are untouched.
    EXPECT_EQ(access.settings.data_folder, (root / "dados").string());
    EXPECT_FALSE(fs::exists(root / "trab" / "TMP_0903.DBF"));
    // Nobody marked any declaration open.
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Error), std::vector<std::string>{});
}

TEST_F(RunTest, TwoCopiesPrintThePagesTwiceBeforeTheNextClient) {
    add_client("11144477735", "MARIA DA SILVA");
    add_client("22233344405", "JOAO PEREIRA");
    PrintSelection sel;
    sel.QUEIMP = 1;
    sel.QUEPAG = 3;  // pages 1-4
    sel.QUECON = 3;
    sel.NRO_VIAS = 2;
    sel.MOSIMP = sel.MOSTEL = "N";
    PrintRun run(access, sel, settings());
    op.answer("2");  // in name order
    SELECIONA(run);
    const auto pages = sheets(read(root / "trab" / "NAO-DOS.TXT"));
    std::vector<std::string> order;
    for (const auto& p : pages) {
        std::string who = p.size() > 1 ? p[1] : "";
        std::string what;
        for (const auto& l : p) {
            if (l.rfind("IDENTIFICACAO DO CONTRIBUINTE", 0) == 0) what = "1";
            else if (what.empty() && l.find("RENDIMENTOS ISENTOS") != std::string::npos) what = "2";
            else if (what.empty() && l.find("DECLARACAO DE BENS") != std::string::npos) what = "3";
            else if (what.empty() && l.find("RENDIMENTOS TRIBUTAVEIS ----") != std::string::npos) what = "4";
        }
        order.push_back(who.substr(6, 4) + what);
    }
    // Each page on its own sheet: 1, 2, 3, 4 twice for each client, in name order.
    EXPECT_EQ(order, (std::vector<std::string>{"JOAO1", "JOAO2", "JOAO3", "JOAO4", "JOAO1", "JOAO2", "JOAO3", "JOAO4",
                                               "MARI1", "MARI2", "MARI3", "MARI4", "MARI1", "MARI2", "MARI3", "MARI4"}));
}

// A text printer that keeps what it was sent.
class CapturingPrinter : public PrintService {
public:
    std::vector<std::string> printers() override { return {"TEXTO"}; }
    std::string default_printer() override { return "TEXTO"; }
    int submit(const std::string& printer, const std::string& file, const std::string& title, bool raw, int,
               std::string*) override {
        std::ifstream in(file, std::ios::binary);
        jobs.push_back({printer, title, raw, std::string(std::istreambuf_iterator<char>(in), {})});
        return int(jobs.size());
    }
    struct Job {
        std::string printer, title;
        bool raw;
        std::string bytes;
    };
    std::vector<Job> jobs;
};

TEST_F(RunTest, ACopyPerClientIsKeptAndTheRunsFileHasThemAll) {
    add_client("11144477735", "Maria da Silva");
    add_client("22233344405", "JOAO PEREIRA");
    PrintSelection sel;
    sel.QUEIMP = 1;
    sel.QUEPAG = 5;
    sel.QUECON = 3;
    sel.MOSCPF = "S";
    sel.MOSIMP = sel.MOSTEL = "N";
    CapturingPrinter printer;
    PrintRun run(access, sel, settings("NAO DOS"));
    run.service = &printer;
    op.answer("1");
    SELECIONA(run);
    const std::string maria = read(root / "trab" / "11144477735Maria Silva.TXT");
    const std::string joao = read(root / "trab" / "22233344405JOAO PEREIRA.TXT");
    EXPECT_NE(maria.find("Nome: Maria da Silva"), std::string::npos);
    EXPECT_NE(joao.find("Nome: JOAO PEREIRA"), std::string::npos);
    const std::string all = read(root / "trab" / "NAO-DOS.TXT");
    EXPECT_EQ(count(all, "IDENTIFICACAO DO CONTRIBUINTE"), 2);
    EXPECT_FALSE(fs::exists(root / "trab" / "PROV-DOS.TXT"));
    // What goes to the printer is the file that was written: both clients, one raw job.
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_TRUE(printer.jobs[0].raw);
    EXPECT_EQ(count(printer.jobs[0].bytes, "IDENTIFICACAO DO CONTRIBUINTE"), 2);
    EXPECT_EQ(printer.jobs[0].bytes, read(root / "trab" / "NAO-DOS.TXT"));
    EXPECT_EQ(copy_file_name("11144477735", "Maria da Silva"), "11144477735Maria Silva.TXT");
    EXPECT_EQ(copy_file_name("11144477735", "  ../../ETC/x"), "11144477735ETCx.TXT");
}

// Report 13: the client's income statements of the statement table, a sheet each; the other
// client's statement is not printed.
TEST_F(RunTest, TheIncomeStatementPageShowsTheClientsStatements) {
    add_client("11144477735", "MARIA DA SILVA");
    store::AccessSettings install = access.settings;
    for (const auto& [cpf, payer, income] : {std::tuple{"11144477735", "11.222.333/0001-81", 45000.0},
                                              std::tuple{"22233344405", "11.444.777/0001-61", 7000.0}})
        ::tarvo::test::append_record(install, 63, {{"CPF", Value(std::string(cpf))}, {"NOMEFONTE", Value("EMPRESA SA")},
                                                   {"CNPJFONTE", Value(std::string(payer))}, {"RENDIMENT", Value(income)},
                                                   {"DIARIAS", Value(500.0)}, {"COMPLENTA", Value("PENSAO A JOANA")}});
    PrintSelection sel;
    sel.QUEIMP = 13;
    sel.QUEPAG = 1;
    sel.QUECON = 4;
    sel.MOSIMP = sel.MOSTEL = "N";
    PrintRun run(access, sel, settings());
    op.answer("1");
    SELECIONA(run);
    const std::string bytes = read(root / "trab" / "NAO-DOS.TXT");
    EXPECT_EQ(count(bytes, "COMPROVANTE DE RENDIMENTOS PAGOS E DE"), 1) << bytes;
    EXPECT_NE(bytes.find("(1) CNPJ: 11.222.333/0001-81   Empresa: EMPRESA SA"), std::string::npos) << bytes;
    for (const char* section : {"(3) RENDIMENTOS TRIBUTÁVEIS, DEDUÇÕES E IMPOSTO NA FONTE", "(4) RENDIMENTOS ISENTOS E NAO TRIBUTÁVEIS",
                                "(5) RENDIMENTOS SUJEITOS A TRIBUTAÇAO EXCLUSIVA", "(6) RENDIMENTOS RECEBIDO ACULADAMENTE",
                                "(7) INFORMAÇÕES COMPLEMENTARES"})
        EXPECT_EQ(count(bytes, cp(section)), 1) << section;
    EXPECT_NE(bytes.find("45.000,00"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("500,00"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("PENSAO A JOANA"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("7.000,00"), std::string::npos) << bytes;
}

TEST_F(RunTest, APrintFileThatCannotBeMadeStopsTheRunWithAMessage) {
    add_client("11144477735", "MARIA DA SILVA");
    PrintSelection sel;
    sel.QUEIMP = 1;
    sel.QUEPAG = 5;
    sel.QUECON = 3;
    sel.MOSIMP = sel.MOSTEL = "N";
    // The print file's name is taken by a folder that cannot be removed.
    fs::create_directories(root / "trab" / "NAO-DOS.TXT" / "X");
    PrintRun run(access, sel, settings());
    op.answer("1");
    SELECIONA(run);
    EXPECT_TRUE(op.saw("criar o arquivo"));
    EXPECT_FALSE(op.saw("Nada para imprimir"));
}

// A machine without any printer.
class NoPrinters : public PrintService {
public:
    std::vector<std::string> printers() override { return {}; }
    std::string default_printer() override { return {}; }
    int submit(const std::string&, const std::string&, const std::string&, bool, int, std::string*) override {
        return 0;
    }
};

// Without printers the choice offers the reserved outputs and no error, whatever the output was.
TEST_F(RunTest, NoPrinterInstalledIsNoError) {
    NoPrinters none;
    PrintSelection sel;
    for (const char* output : {"Sem Impressora", "NAO DOS", "LASER"}) {
        SCOPED_TRACE(output);
        PrintRun run(access, sel, settings(output));
        run.service = &none;
        CONFIMP(run, 1);
        EXPECT_EQ(run.settings.NOMEIMP, output);  // nothing chosen without a screen
    }
    EXPECT_TRUE(op.texts(ScriptedOperator::Kind::Error).empty());
    EXPECT_FALSE(op.saw(cp("Não há impressora Instalada")));
}

// While it lives, files of this process cannot grow beyond `bytes`: a write past that fails
// as on a full disk (EFBIG instead of the signal).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST_F(RunTest, APrintFileWhoseWritingFailedIsNotRouted) {
    PrintSelection sel;
    sel.QUECON = 1;
    sel.MOSIMP = sel.MOSTEL = "N";
    for (const bool copy_per_client : {false, true}) {
        SCOPED_TRACE(copy_per_client ? "copy per client" : "one file");
        sel.MOSCPF = copy_per_client ? "S" : "N";
        CapturingPrinter printer;
        PrintRun run(access, sel, settings("NAO DOS"));
        run.service = &printer;
        run.CPF = "11144477735";
        ASSERT_TRUE(PREP_IMP(run));
        {
            const FileSizeLimit full(2000);
            for (int row = 0; row < 100; ++row) run.file.at(row, 0, std::string(70, 'x'));
        }
        const std::size_t errors = op.texts(ScriptedOperator::Kind::Error).size();
        EXPECT_FALSE(IMP_TXT(run, 0));
        EXPECT_TRUE(printer.jobs.empty());
        const auto shown = op.texts(ScriptedOperator::Kind::Error);
        ASSERT_EQ(shown.size(), errors + 1);
        EXPECT_NE(shown.back().find(cp("Erro ao gravar o arquivo de impressão")), std::string::npos);
        EXPECT_FALSE(op.saw("Nada para imprimir"));
    }
}

TEST_F(RunTest, AGroupFileMarksItsClients) {
    // The group's CPFs carry their check digits (a line without them is left out).
    add_client("11144477735", "MARIA DA SILVA");
    add_client("22233344405", "JOAO PEREIRA");
    add_client("33344455508", "ANA COSTA");
    ASSERT_TRUE(write_group((root / "inst" / "AMIGOS.grp").string(), {"33344455508", "11144477735"}));
    EXPECT_EQ(read(root / "inst" / "AMIGOS.grp"), "\"33344455508\"\r\n\"11144477735\"\r\n");
    PrintSelection sel;
    sel.QUEIMP = 1;
    sel.QUEPAG = 5;
    sel.QUECON = 5;
    sel.MOSIMP = sel.MOSTEL = "N";
    PrintRun run(access, sel, settings());
    run.group_name = "AMIGOS";
    op.answer("N");  // use a group made before
    SELECIONA(run);
    const auto pages = sheets(read(root / "trab" / "NAO-DOS.TXT"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0][1], "Nome: MARIA DA SILVA");
    EXPECT_EQ(pages[1][1], "Nome: ANA COSTA");
}

}  // namespace
}  // namespace tarvo::reports::test

namespace tarvo::reports::test {
namespace {

TEST_F(RunTest, TheFullDeclarationPrintsEveryPageAndNamesNoneAsNotPrinted) {
    add_client("11144477735", "MARIA DA SILVA");
    PrintSelection sel;
    sel.QUEIMP = 1;
    sel.QUEPAG = 1;  // everything
    sel.QUECON = 3;
    sel.MOSIMP = sel.MOSTEL = "N";
    PrintRun run(access, sel, settings());
    op.answer("1");
    SELECIONA(run);
    EXPECT_FALSE(op.saw("impressas:"));
    const std::string bytes = read(root / "trab" / "NAO-DOS.TXT");
    for (const char* part : {"IDENTIFICACAO DO CONTRIBUINTE", "RENDIMENTOS ISENTOS", "DECLARACAO DE BENS",
                             "INFORMACOES BANCARIAS", "CALCULO DA MALHA FINA"})
        EXPECT_NE(bytes.find(part), std::string::npos) << part;
}

TEST_F(RunTest, EveryCopyOfTheFullDeclarationCarriesItsLaterPages) {
    add_client("11144477735", "MARIA DA SILVA");
    // A month of stock trades: the variable-income page follows the declaration's pages.
    add(7, "11144477735", {{"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(1)}, {"DAY_TRADE", Value("1")},
                           {"REC_MES03", Value(5000.0)}});
    PrintSelection sel;
    sel.QUEIMP = 1;
    sel.QUEPAG = 1;  // everything
    sel.QUECON = 3;
    sel.NRO_VIAS = 2;
    sel.MOSIMP = sel.MOSTEL = "N";
    PrintRun run(access, sel, settings());
    op.answer("1");
    SELECIONA(run);
    const std::string bytes = read(root / "trab" / "NAO-DOS.TXT");
    const std::string heading = "DEMONSTRATIVO DE APURACAO DE GANHOS EM RENDA VARIAVEL";
    std::size_t count = 0;
    for (std::size_t at = bytes.find(heading); at != std::string::npos; at = bytes.find(heading, at + 1)) ++count;
    EXPECT_EQ(count, 2u);
}

}  // namespace
}  // namespace tarvo::reports::test
