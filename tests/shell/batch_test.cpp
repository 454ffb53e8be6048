#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "declarations/journal.h"
#include "store/catalogue.h"
#include "store/names.h"
#include "store/shipped.h"
#include "store/table.h"
#include "tests/support/python_dbf.h"

namespace fs = std::filesystem;
using namespace tarvo;
using tarvo::test::python;
using tarvo::test::python_fields;
using tarvo::test::run;

namespace {

// Whether `text` has a line that begins with `start` (a batch's results on standard output).
bool has_line(const std::string& text, const std::string& start) {
    return ("\n" + text).find("\n" + start) != std::string::npos;
}

// The data folder written by another program, with no index files
// (python3-dbf takes field names in lower case).
void write_folder_with_python(const fs::path& dir) {
    std::ofstream py(dir / "make.py");
    py << "import dbf, sys\nd = sys.argv[1]\n";
    // The register, the summary and the income lines; the program creates the other tables.
    for (int n : {1, 2, 9}) {
        const store::TableDef* t = store::find_table(n);
        py << "t = dbf.Table(d + '/" << store::declaration_file(n) << ".dbf', '" << python_fields(*t)
           << "', codepage='cp850')\nt.open(dbf.READ_WRITE)\n";
        if (n == 9) {
            py << "t.append({'cpf': '11144477735', 'nomecontr': 'ANA'})\n";
            py << "t.append({'cpf': '52998224725', 'nomecontr': 'BRUNO'})\n";
        } else if (n == 1) {
            py << "t.append({'cpf': '11144477735'})\nt.append({'cpf': '52998224725'})\n";
        } else if (n == 2) {
            py << "t.append({'cpf': '11144477735', 'i1_1': 'J', 'i1_11': 'S', 'i1_4': 60000})\n";
            py << "t.append({'cpf': '52998224725', 'i1_1': 'J', 'i1_11': 'S', 'i1_4': 30000, 'i1_6': 1000})\n";
        }
        py << "t.close()\n";
    }
}

struct Summary {
    double I13_01 = 0, IMPPGRE = 0;
    std::string NUSUAT;
};

std::map<std::string, Summary> summaries(const fs::path& dir) {
    std::map<std::string, Summary> out;
    store::Table reg, sum;
    if (reg.open(store::find_file((dir / "IMP0921.DBF").string()), store::OpenMode::Shared) != store::OpenStatus::Ok) return out;
    for (reg.go_top(); !reg.eof(); reg.skip())
        out[reg.get("CPF").text()] = {0, reg.get("IMPPGRE").number(), trim(reg.get("NUSUAT").text())};
    if (sum.open(store::find_file((dir / "IMP0121.DBF").string()), store::OpenMode::Shared) == store::OpenStatus::Ok)
        for (sum.go_top(); !sum.eof(); sum.skip()) out[sum.get("CPF").text()].I13_01 = sum.get("I13_01").number();
    return out;
}

}  // namespace

TEST(BatchCalc, ComputesAFolderWrittenByAnotherProgramAndASecondRunChangesNothing) {
    if (!tarvo::test::python_dbf_installed()) GTEST_SKIP() << "python3-dbf is not installed";
    const fs::path root = fs::path(testing::TempDir()) / ("batch" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "inst");
    fs::create_directories(root / "dados");
    write_folder_with_python(root / "dados");
    ASSERT_EQ(tarvo::test::run_folder_script(root / "dados"), 0);

    const std::string command = "cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() +
                                " TERMINAL=09 " + TARVO_PROGRAM + " --batch calc --folder " + (root / "dados").string() +
                                " >" + (root / "stdout.txt").string() + " 2>" + (root / "stderr.txt").string();
    ASSERT_EQ(run(command), 0);
    auto first = summaries(root / "dados");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(same_cents(first["11144477735"].I13_01, 60000));
    EXPECT_TRUE(same_cents(first["11144477735"].IMPPGRE, 6067.68));  // the complete model: USAPADRAO blank
    EXPECT_TRUE(same_cents(first["52998224725"].I13_01, 30000));
    EXPECT_EQ(first["11144477735"].NUSUAT, "");
    std::ifstream out(root / "stdout.txt");
    const std::string results((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(has_line(results, "11144477735;calculado;completa;6067.68")) << results;

    // A second run over one CPF: the same figures.
    const std::string again = "cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() +
                              " TERMINAL=09 " + TARVO_PROGRAM + " --batch calc --folder " + (root / "dados").string() +
                              " 111.444.777-35 >/dev/null 2>/dev/null";
    ASSERT_EQ(run(again), 0);
    auto second = summaries(root / "dados");
    for (const auto& [cpf, s] : first) {
        EXPECT_TRUE(same_cents(second[cpf].I13_01, s.I13_01)) << cpf;
        EXPECT_TRUE(same_cents(second[cpf].IMPPGRE, s.IMPPGRE)) << cpf;
    }
    // A CPF not in the folder fails the run.
    EXPECT_EQ(run("cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() + " TERMINAL=09 " +
                  TARVO_PROGRAM + " --batch calc --folder " + (root / "dados").string() + " 00000000191 2>/dev/null"),
              1);
    EXPECT_EQ(run(std::string(TARVO_PROGRAM) + " --batch calc 2>/dev/null"), 2);
    if (!HasFailure()) fs::remove_all(root);
}

namespace {

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A data folder of three clients written through the store (register, summary, income
// lines, payments); the third one's cash balance is negative.
void write_folder_with_store(const fs::path& dir) {
    const std::pair<int, const char*> tables[] = {
        {9, "CPF,NOMECONTR,UF,MUNICIPIO,SALDO\n11144477735,ANA MARIA DA CONCEIÇÃO,SP,São Paulo,0\n"
            "52998224725,BRUNO & SÁ,RJ,Niterói,0\n22233344405,CARLA,SP,Santos,-100\n"},
        {1, "CPF\n11144477735\n52998224725\n22233344405\n"},
        {2, "CPF,I1_1,I1_11,I1_2,I1_3,I1_4,I1_5\n11144477735,J,S,EMPRESA <ALFA>,12.345.678/0001-95,60000,5000\n"
            "52998224725,J,S,BETA S/A,98.765.432/0001-98,1234.5,0\n"},
        {6, "CPF,I6_1,I6_3,I6_4\n22233344405,HOSPITAL,10,100\n"},  // spending without income
    };
    for (const auto& [n, csv] : tables) {
        const store::TableDef* t = store::find_table(n);
        ASSERT_EQ(store::build_table_from_csv(*t, csv, (dir / (store::declaration_file(n) + ".DBF")).string()), "");
    }
}

// A fake hashing tool: a shell script with this body.
std::string stamper(const fs::path& dir, const std::string& name, const std::string& body) {
    const fs::path p = dir / (name + ".sh");
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
}

}  // namespace

TEST(BatchExport, SendsEveryClientOfTheFolderAndReportsEachResult) {
    const fs::path root = fs::path(testing::TempDir()) / ("batch_export" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char* f : {"inst", "dados", "irpf", "tools"}) fs::create_directories(root / f);
    write_folder_with_store(root / "dados");
    const std::string ok = stamper(root / "tools", "ok", "echo carimbo > \"${1%.xml}.conf\"\n");
    const std::string fails = stamper(root / "tools", "falha", "echo erro >&2\nexit 3\n");
    const fs::path log = root / "stderr.txt", results = root / "stdout.txt";
    const auto tarvo = [&](const std::string& tool, const std::string& args) {
        return run("cd " + (root / "inst").string() + " && HOME=" + root.string() + " DIR2021=" + (root / "inst").string() +
                   " TERMINAL=09 TARVO_IHASH=" + tool + " " + TARVO_PROGRAM + " --batch export --folder " +
                   (root / "dados").string() + " " + args + " >" + results.string() + " 2>" + log.string());
    };
    const std::string irpf = "--irpf " + (root / "irpf").string();
    const auto exported = [&](const std::string& cpf, const char* ext) {
        return root / "irpf" / cpf / (cpf + "-0000000000" + ext);
    };

    // Two clients by their CPFs: both exported and stamped, each reported.
    ASSERT_EQ(tarvo(ok, irpf + " 111.444.777-35 52998224725"), 0) << read_text(log);
    std::string report = read_text(log);
    for (const std::string cpf : {"11144477735", "52998224725"}) {
        EXPECT_TRUE(has_line(read_text(results), cpf + ";exportada;" + (root / "irpf").string() + "/" + cpf + "\n"))
            << read_text(results);
        ASSERT_TRUE(fs::exists(exported(cpf, ".xml"))) << cpf;
        EXPECT_EQ(read_text(exported(cpf, ".conf")), "carimbo\n");
        EXPECT_EQ(run("xmllint --noout " + exported(cpf, ".xml").string() + " 2>/dev/null"), 0) << cpf;
        const std::string doc = read_text(exported(cpf, ".xml"));
        for (unsigned char c : doc) EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
    }
    EXPECT_NE(report.find("2 declarações, 0 com erro"), std::string::npos) << report;
    const std::string ana = read_text(exported("11144477735", ".xml"));
    EXPECT_NE(ana.find("<copiaIdentificador cpf=\"111.444.777-35\""), std::string::npos);
    EXPECT_NE(ana.find(" nome=\"ANA MARIA DA CONCEICAO\""), std::string::npos);
    EXPECT_NE(ana.find("nomeFontePagadora=\"EMPRESA -ALFA-\" rendRecebidoPJ=\"60.000,00\"/>"), std::string::npos);
    EXPECT_NE(read_text(exported("52998224725", ".xml")).find(" nome=\"BRUNO e SA\""), std::string::npos);

    // Every client of the folder: the one with a negative cash balance is not sent (nobody
    // can answer the question), so the run fails; the others are sent again.
    fs::remove_all(root / "irpf" / "11144477735");
    EXPECT_EQ(tarvo(ok, irpf), 1);
    report = read_text(log);
    EXPECT_NE(report.find("CPF 22233344405: ATENÇÃO! Essa declaração NÃO DEVE ser transferida"), std::string::npos)
        << report;
    EXPECT_NE(report.find("CPF 22233344405: ERRO: não exportada"), std::string::npos) << report;
    EXPECT_TRUE(has_line(read_text(results), "22233344405;erro\n")) << read_text(results);
    EXPECT_NE(report.find("3 declarações, 1 com erro"), std::string::npos) << report;
    EXPECT_TRUE(fs::exists(exported("11144477735", ".conf")));
    EXPECT_FALSE(fs::exists(root / "irpf" / "22233344405"));

    // A stamp that fails: the client is reported, the run fails, the earlier export stays.
    const std::string earlier = read_text(exported("11144477735", ".xml"));
    EXPECT_EQ(tarvo(fails, irpf + " 111.444.777-35 00000000191 123"), 1);
    report = read_text(log);
    EXPECT_NE(report.find("CPF 11144477735: ERRO: A declaração não foi transferida"), std::string::npos) << report;
    EXPECT_NE(report.find("terminou com o código 3"), std::string::npos) << report;
    EXPECT_NE(report.find("CPF 11144477735: ERRO: não exportada"), std::string::npos) << report;
    EXPECT_NE(report.find("CPF 00000000191: ERRO: contribuinte não cadastrado na pasta"), std::string::npos) << report;
    EXPECT_NE(report.find("CPF 123: ERRO: CPF inválido"), std::string::npos) << report;
    EXPECT_NE(report.find("3 declarações, 3 com erro"), std::string::npos) << report;
    EXPECT_EQ(read_text(exported("11144477735", ".xml")), earlier);
    EXPECT_EQ(read_text(exported("11144477735", ".conf")), "carimbo\n");

    // No filing program's folder (none configured, none given), or one that does not exist.
    EXPECT_EQ(tarvo(ok, ""), 2);
    EXPECT_EQ(tarvo(ok, "--irpf " + (root / "nao_existe").string()), 2);
    EXPECT_NE(read_text(log).find("não existe"), std::string::npos);
    if (!HasFailure()) fs::remove_all(root);
}

namespace {

// A scratch installation and a data folder of three clients for the batch commands.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        root = fs::path(testing::TempDir()) / ("batch_t" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(root);
        for (const char* f : {"inst", "dados", "irpf"}) fs::create_directories(root / f);
        write_folder_with_store(root / "dados");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(root);
    }
    // The command line of a batch run (its messages to log()), with extra environment.
    std::string command(const std::string& args, const std::string& environment = {}) const {
        return "cd " + (root / "inst").string() + " && HOME=" + root.string() + " DIR2021=" + (root / "inst").string() +
               " TERMINAL=09 " + environment + " timeout 120 " + TARVO_PROGRAM + " --batch " + args + " >" +
               results().string() + " 2>" + log().string();
    }
    int tarvo(const std::string& args, const std::string& environment = {}) const {
        return run(command(args, environment));
    }
    fs::path log() const { return root / "stderr.txt"; }
    fs::path results() const { return root / "stdout.txt"; }  // the result lines
    std::string folder() const { return (root / "dados").string(); }

    fs::path root;
};

}  // namespace

TEST_F(BatchTest, AFolderWithoutTheRegisterIsNotADataFolder) {
    const fs::path empty = root / "vazia";
    fs::create_directories(empty);
    for (const std::string& verb : {std::string("calc"), "export --irpf " + (root / "irpf").string()}) {
        SCOPED_TRACE(verb);
        EXPECT_EQ(tarvo(verb + " --folder " + empty.string()), 2);
        EXPECT_NE(read_text(log()).find(cp850_to_utf8(cp("não é uma pasta de dados"))), std::string::npos)
            << read_text(log());
        EXPECT_TRUE(fs::is_empty(empty));  // nothing was created there
    }
    EXPECT_EQ(tarvo("calc --folder " + folder() + " 11144477735"), 0) << read_text(log());
}

TEST_F(BatchTest, ARegisterThatCannotBeOpenedFailsTheRun) {
    // The register's name taken by a folder: found, but it does not open.
    fs::remove(root / "dados" / "IMP0921.DBF");
    fs::remove(root / "dados" / "IMP0921.CDX");
    fs::create_directories(root / "dados" / "IMP0921.DBF");
    for (const std::string& args : {std::string("calc"), std::string("calc 11144477735"),
                                   "export --irpf " + (root / "irpf").string()}) {
        SCOPED_TRACE(args);
        const std::string verb = args.substr(0, args.find(' '));
        const std::string rest = args.size() > verb.size() ? args.substr(verb.size()) : "";
        EXPECT_EQ(tarvo(verb + " --folder " + folder() + rest), 1);
        const std::string report = read_text(log());
        EXPECT_NE(report.find(cp850_to_utf8(cp("o cadastro de contribuintes ")) + folder() +
                              cp850_to_utf8(cp("/IMP0921.DBF não pôde ser aberto"))),
                  std::string::npos)
            << report;
        EXPECT_EQ(report.find("CPF 11144477735"), std::string::npos) << report;  // said once, for the run
    }
}

TEST_F(BatchTest, ADamagedJournalSetAsideFailsTheRun) {
    fs::create_directories(root / "dados" / "JOURNAL");
    std::ofstream(root / "dados" / "JOURNAL" / "SAL11144477735_03.JRN") << "TARVOJRN, cortado";
    EXPECT_EQ(tarvo("calc --folder " + folder() + " 52998224725"), 1);
    const std::string report = read_text(log());
    EXPECT_NE(report.find(cp850_to_utf8(cp("Registro de gravação danificado: SAL11144477735_03.JRN"))), std::string::npos)
        << report;
    EXPECT_TRUE(has_line(read_text(results()), "52998224725;calculado;")) << read_text(results());
    EXPECT_TRUE(fs::exists(root / "dados" / "JOURNAL" / "SAL11144477735_03.JRN.BAD"));
}

TEST_F(BatchTest, CpfArgumentsThatAreNotCpfsAreReportedAsFailed) {
    struct Case {
        const char* arg;
        const char* why;
    };
    const Case cases[] = {
        {"111.444.777-36", "O dígito para esse número é:35"},
        {"11144477735x", "tem caracteres que não são dígitos"},
        {"111 444 777 35", "tem caracteres que não são dígitos"},
        {"1114447773", "deve ter 11 dígitos"},
        {"111444777350", "deve ter 11 dígitos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(tarvo("calc --folder " + folder() + " '" + c.arg + "' 52998224725"), 1);
        const std::string report = read_text(log());
        EXPECT_NE(report.find("CPF " + std::string(c.arg) + ": ERRO: " + cp850_to_utf8(cp("CPF inválido"))),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find(cp850_to_utf8(cp(c.why))), std::string::npos) << report;
        EXPECT_EQ(report.find("CPF 11144477735:"), std::string::npos) << report;  // not taken for another CPF
        EXPECT_TRUE(has_line(read_text(results()), "52998224725;calculado;")) << read_text(results());
        EXPECT_NE(report.find(cp850_to_utf8(cp("2 declarações, 1 com erro"))), std::string::npos) << report;
    }
    EXPECT_EQ(tarvo("calc --folder " + folder() + " 111.444.777-35"), 0) << read_text(log());
}

// Each client a batch saves leaves its work period in USOLOG, once, in the order of the run
// (the entries of a group are written together with it).
TEST_F(BatchTest, EachClientSavedIsLoggedOnceInTheOrderOfTheRun) {
    const auto logged = [&] {
        store::Table usage;
        EXPECT_EQ(usage.open((root / "inst" / "USOLOG").string(), store::OpenMode::Shared), store::OpenStatus::Ok);
        std::vector<std::string> cpfs;
        if (!usage.is_open()) return cpfs;
        usage.set_order(0);
        for (usage.go_top(); !usage.eof(); usage.skip()) {
            cpfs.push_back(trim(usage.get("CPF").text()));
            EXPECT_FALSE(trim(usage.get("FIMUSO").text()).empty());
        }
        return cpfs;
    };
    ASSERT_EQ(tarvo("calc --folder " + folder() + " 52998224725 111.444.777-35"), 0) << read_text(log());
    EXPECT_EQ(logged(), (std::vector<std::string>{"52998224725", "11144477735"}));
    // A client not registered is not logged; the next run's entries follow the first's.
    EXPECT_EQ(tarvo("calc --folder " + folder() + " 11144477735 00000000191"), 1);
    EXPECT_EQ(logged(), (std::vector<std::string>{"52998224725", "11144477735", "11144477735"}));
}

TEST_F(BatchTest, AClientHeldByAnotherTerminalIsGivenUpAfterTheWaitingTime) {
    const std::string cpf = "11144477735";
    // Another terminal saving the client: its summary table open alone, or its client lock.
    store::Table summary;
    declarations::ClientLock lock;
    const std::function<void()> holds[] = {
        [&] {
            ASSERT_EQ(summary.open((root / "dados" / "IMP0121.DBF").string(), store::OpenMode::Exclusive),
                      store::OpenStatus::Ok);
        },
        [&] {
            lock = declarations::ClientLock::try_acquire(folder(), cpf);
            ASSERT_TRUE(lock.held());
        },
    };
    for (const auto& hold : holds) {
        hold();
        for (const char* verb : {"calc", "export"}) {
            SCOPED_TRACE(verb);
            const std::string irpf = std::string(verb) == "export" ? " --irpf " + (root / "irpf").string() : "";
            EXPECT_EQ(tarvo(std::string(verb) + " --folder " + folder() + irpf + " " + cpf, "TARVO_ESPERA=0.2"), 1);
            const std::string report = read_text(log());
            EXPECT_NE(report.find("CPF " + cpf + ": " + cp850_to_utf8(cp("aguardando outro terminal (no máximo 0,2 s)"))),
                      std::string::npos)
                << report;
            EXPECT_NE(report.find("CPF " + cpf + ": ERRO: " +
                                  cp850_to_utf8(cp("não feito: outro terminal ocupou os dados deste contribuinte por mais de 0,2 s"))),
                      std::string::npos)
                << report;
            EXPECT_NE(report.find("com erro: " + cpf), std::string::npos) << report;
        }
        summary.close();
        lock.release();
    }
    EXPECT_EQ(tarvo("calc --folder " + folder() + " " + cpf, "TARVO_ESPERA=x"), 2);
}

TEST_F(BatchTest, ABatchWaitsForTheOtherTerminalAndThenGoesOn) {
    store::Table summary;
    ASSERT_EQ(summary.open((root / "dados" / "IMP0121.DBF").string(), store::OpenMode::Exclusive), store::OpenStatus::Ok);
    const std::string line = command("calc --folder " + folder() + " 11144477735", "TARVO_ESPERA=100");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once the batch tells it is waiting, the other terminal finishes.
    int status = 0;
    bool ended = false;
    while (!ended && read_text(log()).find("aguardando outro terminal") == std::string::npos) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) usleep(20000);
    }
    summary.close();
    if (!ended) waitpid(child, &status, 0);
    const std::string report = read_text(log());
    EXPECT_FALSE(ended) << "the batch ended without waiting:\n" << report;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << report;
    EXPECT_TRUE(has_line(read_text(results()), "11144477735;calculado;")) << read_text(results());
}

// The batch holds its clients' saves in a group; meeting a client another terminal holds,
// it commits the group first (its clients free for the other terminals while it waits),
// then waits at most TARVO_ESPERA for the client, as without a group.
TEST_F(BatchTest, AGroupIsCommittedBeforeTheBatchWaitsAndTheWaitStaysBounded) {
    const std::string first = "52998224725", held = "11144477735";
    const fs::path journals = root / "dados" / "JOURNAL";
    auto groups_left = [&] {
        int n = 0;
        if (fs::exists(journals))
            for (const auto& e : fs::directory_iterator(journals)) n += e.path().filename().string().rfind("GRP", 0) == 0;
        return n;
    };
    declarations::ClientLock other = declarations::ClientLock::try_acquire(folder(), held);
    ASSERT_TRUE(other.held());

    // Given up after the waiting time: the client before it saved and reported first.
    EXPECT_EQ(tarvo("calc --folder " + folder() + " " + first + " " + held, "TARVO_ESPERA=0.2"), 1);
    std::string report = read_text(log());
    const std::string out = read_text(results());
    EXPECT_TRUE(has_line(out, first + ";calculado;")) << out;
    EXPECT_LT(out.find(first + ";calculado;"), out.find(held + ";erro")) << out;
    EXPECT_NE(report.find("CPF " + held + ": ERRO: " +
                          cp850_to_utf8(cp("não feito: outro terminal ocupou os dados deste contribuinte por mais de 0,2 s"))),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("CPF " + first + ": ERRO"), std::string::npos) << report;
    EXPECT_EQ(groups_left(), 0);

    // Waiting: by then the group was committed and its client released.
    fs::remove(log());
    fs::remove(results());
    const std::string line = command("calc --folder " + folder() + " " + first + " " + held, "TARVO_ESPERA=100");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    while (!ended && read_text(log()).find("aguardando outro terminal") == std::string::npos) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) usleep(20000);
    }
    EXPECT_FALSE(ended) << "the batch ended without waiting:\n" << read_text(log());
    EXPECT_TRUE(has_line(read_text(results()), first + ";calculado;")) << read_text(results());
    {
        declarations::ClientLock mine = declarations::ClientLock::try_acquire(folder(), first);
        EXPECT_TRUE(mine.held()) << "the batch keeps a client of its group while it waits";
    }
    EXPECT_EQ(groups_left(), 0);
    other.release();
    if (!ended) waitpid(child, &status, 0);
    report = read_text(log());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << report;
    EXPECT_NE(report.find("CPF " + held + ": " + cp850_to_utf8(cp("aguardando outro terminal (no máximo 100 s)"))),
              std::string::npos)
        << report;
    EXPECT_TRUE(has_line(read_text(results()), held + ";calculado;")) << read_text(results());
}

namespace {

// The variable-income rows of a folder: (kind, row, person) -> months.
std::map<std::tuple<char, int, std::string>, std::array<double, 12>> variable_rows(const fs::path& dir) {
    std::map<std::tuple<char, int, std::string>, std::array<double, 12>> out;
    store::Table t;
    if (t.open(store::find_file((dir / "IMP0721.DBF").string()), store::OpenMode::Shared) != store::OpenStatus::Ok)
        return out;
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.get("TIPO_BEM").number() != 4) continue;
        std::array<double, 12> m{};
        for (int i = 1; i <= 12; ++i) m[std::size_t(i - 1)] = t.get("REC_MES" + STRZERO(i, 2)).number();
        out[{trim(t.get("DAY_TRADE").text())[0], int(t.get("RVAR_NRO").number()), trim(t.get("CPF_DEPE").text())}] = m;
    }
    return out;
}

// One field of the first record of a table of the folder that satisfies `where`.
double field_of(const fs::path& file, const char* name, const std::function<bool(const store::Table&)>& where = {}) {
    store::Table t;
    EXPECT_EQ(t.open(store::find_file(file.string()), store::OpenMode::Shared), store::OpenStatus::Ok) << file;
    for (t.go_top(); !t.eof(); t.skip())
        if (!where || where(t)) return t.get(name).number();
    ADD_FAILURE() << "no record in " << file;
    return 0;
}

}  // namespace

// A folder written by another program with only the typed fields of the variable-income grids
// and of the rural activity: the batch stores every computed row, the carried losses and the
// summary items, as leaving the screens does, and converts the result abroad with the
// installation's dollar rate.
TEST_F(BatchTest, VariableIncomeAndRuralActivityTypedElsewhereAreComputedAndStored) {
    const fs::path dir = root / "rural";
    fs::create_directories(dir);
    const char* dependant = "22233344405";
    const std::pair<int, std::string> tables[] = {
        {9, "CPF,NOMECONTR,USAPADRAO,TEMRURAL,ATV_BRASIL,RUX_EXTER\n11144477735,ANA,N,S,S,S\n"},
        {1, "CPF\n11144477735\n"},
        {3, std::string("CPF,NOMEDEPEN,CODIDEPEN,CPFDEPEN,NRODEPEN\n11144477735,FILHO,21,") + dependant + ",1\n"},
        {7, std::string("CPF,TIPO_BEM,RVAR_NRO,DAY_TRADE,CPF_DEPE,REC_MES01,REC_MES02,REC_MES03\n") +
                "11144477735,4,1,1,,-1000,1500,0\n"
                "11144477735,4,15,1,,300,0,0\n"     // the loss carried from 2019, typed positive
                "11144477735,4,1,2," + dependant + ",100,0,0\n"
                "11144477735,4,21,2," + dependant + ",5,0,0\n"
                "11144477735,4,1,3,,0,0,200\n"
                "11144477735,4,7,3,,0,0,10\n"},
        {15, "CPF,ATV_BRASIL,TIPO_LANCA,I3_01OR,I3_06OD,I4R_04\n11144477735,S,1,100000,60000,10000\n11144477735,N,0,0,0,0\n"},
        {16, "CPF,ATV_BRASIL,I2R_01,RECEXT,DESEXT,VALUSE\n11144477735,N,ESTANCIA,10000,4000,2\n"},
        {18, "CPF,ATV_BRASIL,I9R_0,I9R_1,I9R_2,I9R_3\n11144477735,S,10,CUSTEIO,20000,5000\n"},
    };
    for (const auto& [n, csv] : tables)
        ASSERT_EQ(store::build_table_from_csv(*store::find_table(n), csv, (dir / (store::declaration_file(n) + ".DBF")).string()),
                  "")
            << n;
    // The installation's dollar rate.
    ASSERT_EQ(store::build_table_from_csv(*store::find_table(43), "VAL_DOLAR\n5\n", (root / "inst" / "DEFINE.DBF").string()), "");

    ASSERT_EQ(tarvo("calc --folder " + dir.string()), 0) << read_text(log());
    auto rows = variable_rows(dir);
    const std::string t;  // the declarant
    auto month = [&](char kind, int row, const std::string& person, int m) {
        const auto it = rows.find({kind, row, person});
        return it == rows.end() ? -999999.0 : it->second[std::size_t(m - 1)];
    };
    EXPECT_TRUE(same_cents(month('1', 15, t, 1), -300));
    EXPECT_TRUE(same_cents(month('1', 17, t, 1), -1300));
    EXPECT_TRUE(same_cents(month('1', 15, t, 2), -1300));
    EXPECT_TRUE(same_cents(month('1', 16, t, 2), 200));
    EXPECT_TRUE(same_cents(month('1', 18, t, 2), 30));
    EXPECT_TRUE(same_cents(month('1', 27, t, 2), 30));
    EXPECT_TRUE(same_cents(month('2', 19, dependant, 1), 20));
    EXPECT_TRUE(same_cents(month('1', 27, dependant, 1), 15));
    EXPECT_TRUE(same_cents(month('3', 5, t, 3), 40));
    EXPECT_TRUE(same_cents(month('3', 9, t, 3), 30));

    const fs::path summary = dir / "IMP0121.DBF";
    const std::pair<const char*, double> items[] = {
        {"I13_47", 15},    {"I4_03", 485},    {"I3_20", 300},   {"PREJRVA", 1000}, {"LUCRRVA", 1800},
        {"I13_07", 45000}, {"I3_11", 10000},  {"PREJRUR", 0},   {"AMORUR", 15000}, {"EMPRUR", 0},
    };
    for (const auto& [name, expected] : items) EXPECT_TRUE(same_cents(field_of(summary, name), expected)) << name;

    auto location = [](char where) {
        return [where](const store::Table& r) { return trim(r.get("ATV_BRASIL").text()) == std::string(1, where); };
    };
    const fs::path result = dir / "IMP1521.DBF";
    EXPECT_TRUE(same_cents(field_of(result, "I4R_03", location('S')), 40000));
    EXPECT_TRUE(same_cents(field_of(result, "I4R_05", location('S')), 10000));
    EXPECT_TRUE(same_cents(field_of(result, "I4R_07", location('S')), 30000));
    EXPECT_TRUE(same_cents(field_of(result, "I6_10", location('S')), 10000));
    EXPECT_TRUE(same_cents(field_of(result, "I4R_01", location('N')), 3000));
    EXPECT_TRUE(same_cents(field_of(result, "I4R_03", location('N')), 15000));  // 3000 dollars at 5.0000
    EXPECT_TRUE(same_cents(field_of(dir / "IMP1621.DBF", "OPC20RS"), 5000));
    EXPECT_TRUE(same_cents(field_of(dir / "IMP1821.DBF", "I9R_5"), 15000));
    EXPECT_TRUE(same_cents(field_of(dir / "IMP0921.DBF", "TRIB_BR"), 30000));
    EXPECT_TRUE(same_cents(field_of(dir / "IMP0921.DBF", "TRIB_EX"), 15000));

    // A second run changes nothing and adds no row.
    ASSERT_EQ(tarvo("calc --folder " + dir.string()), 0) << read_text(log());
    EXPECT_EQ(variable_rows(dir), rows);
    for (const auto& [name, expected] : items) EXPECT_TRUE(same_cents(field_of(summary, name), expected)) << name;
}

// The municipality codes of the assets filled in a batch: found ones stored, unknown ones
// counted and named, an unregistered CPF failed; then every client of the folder.
TEST_F(BatchTest, CityCodesOfTheAssetsAreFilled) {
    const store::TableDef* assets = store::find_table(4);
    const fs::path file = root / "dados" / (store::declaration_file(4) + ".DBF");
    ASSERT_EQ(store::build_table_from_csv(*assets,
                                          "CPF,I7_0,I7_1,MUNICIMO,UFIMO,CODMIMO\n"
                                          "11144477735,10,1,CAMPINAS,SP,\n"
                                          "11144477735,20,2,ATLANTIDA,XX,9999\n"
                                          "22233344405,10,1,Santos,SP,\n",
                                          file.string()),
              "");
    const auto codes = [&] {
        store::Table t;
        EXPECT_EQ(t.open(file.string(), store::OpenMode::Shared), store::OpenStatus::Ok);
        std::vector<std::string> out;
        for (t.go_top(); !t.eof(); t.skip()) out.push_back(trim(t.get("CODMIMO").text()));
        return out;
    };
    // No client named rightly: nothing done (not every client of the folder).
    EXPECT_EQ(tarvo("cidades --folder " + folder() + " 123"), 1) << read_text(log());
    EXPECT_EQ(codes(), (std::vector<std::string>{"", "9999", ""}));
    EXPECT_EQ(tarvo("cidades --folder " + folder() + " 111.444.777-35 00000000191"), 1) << read_text(log());
    std::string out = read_text(results());
    EXPECT_TRUE(has_line(out, "11144477735;cidades;1;1\n")) << out;
    EXPECT_TRUE(has_line(out, "00000000191;erro\n")) << out;
    EXPECT_NE(read_text(log()).find("CPF 11144477735 item 2: ATLANTIDA/XX"), std::string::npos) << read_text(log());
    EXPECT_EQ(codes(), (std::vector<std::string>{"6291", "9999", ""}));

    EXPECT_EQ(tarvo("cidades --folder " + folder()), 0) << read_text(log());
    out = read_text(results());
    EXPECT_TRUE(has_line(out, "22233344405;cidades;1;0\n")) << out;
    EXPECT_TRUE(has_line(out, "52998224725;cidades;0;0\n")) << out;
    EXPECT_EQ(codes(), (std::vector<std::string>{"6291", "9999", "7071"}));

    // The installation's municipality table cut short by another program's crash: named, with
    // how to put the shipped one back, and no municipality reported as not found.
    const fs::path muni = store::find_file((root / "inst" / "TABMUNI.DBF").string());
    ASSERT_FALSE(muni.empty());
    const std::string whole = read_text(muni);
    std::ofstream(muni, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 3);
    EXPECT_EQ(tarvo("cidades --folder " + folder() + " 11144477735"), 1);
    const std::string report = read_text(log());
    EXPECT_NE(report.find(cp850_to_utf8(cp("A tabela de municípios TABMUNI.DBF está danificada"))), std::string::npos) << report;
    EXPECT_NE(report.find("apague TABMUNI.DBF"), std::string::npos) << report;
    EXPECT_EQ(report.find("ATLANTIDA"), std::string::npos) << report;
    EXPECT_TRUE(has_line(read_text(results()), "11144477735;erro\n")) << read_text(results());
    // Removed as told, it is shipped again at the next run.
    fs::remove(muni);
    EXPECT_EQ(tarvo("cidades --folder " + folder() + " 22233344405"), 0) << read_text(log());
    store::Table shipped;
    ASSERT_EQ(shipped.open(muni.string(), store::OpenMode::Shared), store::OpenStatus::Ok);
    EXPECT_EQ(shipped.record_count(), 5570u);
}
