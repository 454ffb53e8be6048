// The filing program's folder: the copy and stamp with fake hashing tools, the earlier
// export kept through every failure, the index of declarations, and PREPARA.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "core/numbers.h"
#include "core/text.h"
#include "tests/export/export_fixture.h"

namespace tarvo::exporter::test {
namespace {

class FilingTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        d.reg.NOMECONTR = "FULANO";
    }
    // An earlier export of the client, stamped, and a backup of the filing program.
    void earlier_export() {
        fs::create_directories(declaration_folder(settings, kTitular));
        write_file(declaration_file(settings, kTitular, ".xml"), "<anterior/>");
        write_file(declaration_file(settings, kTitular, ".conf"), "carimbo anterior");
        write_file(declaration_file(settings, kTitular, ".BKP"), "backup");
    }
    void expect_earlier_export_intact() {
        EXPECT_EQ(exported(".xml"), "<anterior/>");
        EXPECT_EQ(exported(".conf"), "carimbo anterior");
        for (const auto& e : fs::directory_iterator(declaration_folder(settings, kTitular))) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name.ends_with(".xml") || name.ends_with(".conf") || name.ends_with(".BKP")) << name;
        }
    }
};

TEST_F(FilingTest, StampedExportReplacesTheEarlierOne) {
    earlier_export();
    ASSERT_TRUE(GERAR(d, settings, session));
    ASSERT_TRUE(DISQUETE(op, settings, kTitular));
    EXPECT_EQ(exported(".xml"), work_document());
    EXPECT_EQ(exported(".conf"), "carimbo\n");
    EXPECT_FALSE(exists(".BKP"));
    EXPECT_FALSE(exists(".xml.ANT"));
    EXPECT_FALSE(exists(".conf.ANT"));
    EXPECT_TRUE(op.texts(ScriptedOperator::Kind::Error).empty());
}

TEST_F(FilingTest, FailedStampKeepsTheEarlierExport) {
    struct Case {
        const char* name;
        std::vector<std::string> command;
        std::string why;
    };
    const Case cases[] = {
        {"writes nothing", {stamper("nada", "exit 0\n")}, cp("não gravou o arquivo de controle")},
        {"fails", {stamper("falha", "echo erro >&2\nexit 3\n")}, cp("terminou com o código 3")},
        {"hangs", {stamper("trava", "sleep 30\n")}, cp("não terminou em")},
        // A control file is not a stamp when the tool failed or was stopped.
        {"writes and fails", {stamper("grava_falha", "echo carimbo > \"${1%.xml}.conf\"\nexit 2\n")},
         cp("terminou com o código 2")},
        {"writes and hangs", {stamper("grava_trava", "echo carimbo > \"${1%.xml}.conf\"\nsleep 30\n")},
         cp("não terminou em")},
        {"cannot start", {(root / "tools" / "inexistente").string()}, cp("Não foi possível iniciar")},
    };
    earlier_export();
    ASSERT_TRUE(GERAR(d, settings, session));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.stamp.command = c.command;
        settings.stamp.timeout = std::chrono::milliseconds(300);
        const std::size_t errors = op.texts(ScriptedOperator::Kind::Error).size();
        EXPECT_FALSE(DISQUETE(op, settings, kTitular));
        expect_earlier_export_intact();
        EXPECT_TRUE(exists(".BKP"));
        const auto shown = op.texts(ScriptedOperator::Kind::Error);
        ASSERT_EQ(shown.size(), errors + 1);
        EXPECT_NE(shown.back().find(cp("A declaração não foi transferida")), std::string::npos);
        EXPECT_NE(shown.back().find(c.why), std::string::npos) << cp850_to_utf8(shown.back());
    }
}

TEST_F(FilingTest, AStopWhileTheToolRunsLeavesTheEarlierExportInPlace) {
    // The program stops (a power cut) while the hashing tool runs: the filing program finds the
    // earlier stamped pair under its names, and the next export replaces it.
    earlier_export();
    ASSERT_TRUE(GERAR(d, settings, session));
    const fs::path running = root / "tools" / "rodando";
    settings.stamp.command = {stamper("lento", "echo $$ > " + running.string() + "\nsleep 30\n")};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ScriptedOperator quiet;
        (void)DISQUETE(quiet, settings, kTitular);
        ::_exit(0);
    }
    while (!fs::exists(running) || read_file(running).empty()) ::usleep(10000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::kill(-std::stoi(read_file(running)), SIGKILL);  // the tool's own process group
    EXPECT_EQ(exported(".xml"), "<anterior/>");
    EXPECT_EQ(exported(".conf"), "carimbo anterior");
    for (const auto& e : fs::directory_iterator(declaration_folder(settings, kTitular)))
        if (e.is_regular_file()) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name.ends_with("0000.xml") || name.ends_with("0000.conf") || name.ends_with(".BKP")) << name;
        }

    settings.stamp.command = {stamper("ok2", "echo carimbo > \"${1%.xml}.conf\"\n")};
    ASSERT_TRUE(DISQUETE(op, settings, kTitular));
    EXPECT_EQ(exported(".xml"), work_document());
    EXPECT_EQ(exported(".conf"), "carimbo\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(declaration_folder(settings, kTitular)), fs::directory_iterator()), 2);
}

TEST_F(FilingTest, AStopBetweenTheTwoRenamesIsCompletedByTheNextExport) {
    // The new document was switched in, its control file not yet.
    earlier_export();
    const fs::path staging = fs::path(declaration_folder(settings, kTitular)) / ".TARVO_NOVO";
    fs::create_directories(staging);
    write_file(declaration_file(settings, kTitular, ".xml"), "<novo/>");
    write_file(staging / fs::path(declaration_file(settings, kTitular, ".conf")).filename(), "carimbo novo");
    settings.stamp.command = {stamper("falha", "exit 1\n")};
    ASSERT_TRUE(GERAR(d, settings, session));
    EXPECT_FALSE(DISQUETE(op, settings, kTitular));
    EXPECT_EQ(exported(".xml"), "<novo/>");
    EXPECT_EQ(exported(".conf"), "carimbo novo");
    EXPECT_FALSE(fs::exists(staging));
}

TEST_F(FilingTest, AReadOnlyFilingFolderIsReportedAsTheSystemSaysIt) {
    // Root writes anywhere: the export then runs as another user.
    earlier_export();
    ASSERT_TRUE(GERAR(d, settings, session));
    for (const fs::path& p : {root, root / "irpf", root / "tools", fs::path(settings.LOCTRAB)})
        fs::permissions(p, fs::perms::all);
    for (const auto& e : fs::recursive_directory_iterator(root))
        fs::permissions(e.path(), e.is_directory() ? fs::perms::all : fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    fs::permissions(declaration_folder(settings, kTitular), fs::perms::owner_read | fs::perms::owner_exec |
                                                             fs::perms::others_read | fs::perms::others_exec);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_fds[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        ScriptedOperator seen;
        const bool done = DISQUETE(seen, settings, kTitular);
        std::string text;
        for (const std::string& e : seen.texts(ScriptedOperator::Kind::Error)) text += e + "\n";
        (void)!::write(pipe_fds[1], text.data(), text.size());
        ::_exit(done ? 1 : 0);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    fs::permissions(declaration_folder(settings, kTitular), fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cp850_to_utf8(text);
    EXPECT_NE(text.find(cp("permissão negada")), std::string::npos) << cp850_to_utf8(text);
    EXPECT_NE(text.find(declaration_folder(settings, kTitular)), std::string::npos) << cp850_to_utf8(text);
    EXPECT_EQ(text.find("Outro terminal usando"), std::string::npos) << cp850_to_utf8(text);
    expect_earlier_export_intact();
}

TEST_F(FilingTest, MissingHashingToolIsNamedWithTheFolderLookedIn) {
    // The jar of "java -jar" missing, by its full path or beside the tool's working folder:
    // the message names the file and the folder, not Java.
    const std::string tools = (root / "tools").string();
    const std::vector<std::vector<std::string>> commands = {{"java", "-jar", tools + "/IHash.jar"},
                                                            {"java", "-jar", "IHash.jar"}};
    earlier_export();
    write_file(root / "irpf" / "LEIA-ME.txt", "x");  // the index has something to list
    ASSERT_TRUE(GERAR(d, settings, session));
    for (const auto& command : commands) {
        SCOPED_TRACE(command[2]);
        settings.stamp.command = command;
        for (const bool index : {false, true}) {
            const std::size_t errors = op.texts(ScriptedOperator::Kind::Error).size();
            EXPECT_FALSE(index ? RECUP_INDICE(op, settings, 0) : DISQUETE(op, settings, kTitular));
            const auto shown = op.texts(ScriptedOperator::Kind::Error);
            ASSERT_GT(shown.size(), errors);
            const std::string text = shown.back();
            EXPECT_NE(text.find(cp("O arquivo IHash.jar não foi encontrado na pasta ") + tools), std::string::npos)
                << cp850_to_utf8(text);
            EXPECT_EQ(UPPER(text).find("JAVA"), std::string::npos) << cp850_to_utf8(text);
        }
        expect_earlier_export_intact();
    }
}

TEST_F(FilingTest, FailedFirstExportLeavesNoFolderBehind) {
    settings.stamp.command = {stamper("nada", "exit 0\n")};
    ASSERT_TRUE(GERAR(d, settings, session));
    EXPECT_FALSE(DISQUETE(op, settings, kTitular));
    EXPECT_FALSE(fs::exists(declaration_folder(settings, kTitular)));
    // A folder that was there stays, even when empty.
    fs::create_directories(declaration_folder(settings, kTitular));
    EXPECT_FALSE(DISQUETE(op, settings, kTitular));
    EXPECT_TRUE(fs::exists(declaration_folder(settings, kTitular)));
    EXPECT_TRUE(fs::is_empty(declaration_folder(settings, kTitular)));
}

TEST_F(FilingTest, ReplacementCutShortIsUndoneFirst) {
    // The program stopped after setting the earlier pair aside: the new file was never stamped.
    fs::create_directories(declaration_folder(settings, kTitular));
    write_file(declaration_file(settings, kTitular, ".xml.ANT"), "<anterior/>");
    write_file(declaration_file(settings, kTitular, ".conf.ANT"), "carimbo anterior");
    write_file(declaration_file(settings, kTitular, ".xml"), "<meio");
    settings.stamp.command = {stamper("falha", "exit 1\n")};
    ASSERT_TRUE(GERAR(d, settings, session));
    EXPECT_FALSE(DISQUETE(op, settings, kTitular));
    expect_earlier_export_intact();
}

TEST_F(FilingTest, MissingFilingFolderIsReported) {
    settings.LOCIRPF = (root / "nao_existe").string() + "/";
    ASSERT_TRUE(GERAR(d, settings, session));
    EXPECT_FALSE(DISQUETE(op, settings, kTitular));
    EXPECT_TRUE(op.saw("Problemas ao criar a pasta indicada abaixo"));
}

// The items of an index document.
std::vector<std::string> index_items(const std::string& index) {
    std::vector<std::string> out;
    for (std::size_t at = index.find("<item"); at != std::string::npos; at = index.find("<item", at + 1))
        out.push_back(index.substr(at + 5, index.find("/>", at) + 2 - at - 5));
    return out;
}

TEST_F(FilingTest, IndexRebuiltFromTheDeclarationFolders) {
    // Two exported declarations, a transmitted one, one without control file and a damaged one.
    const std::vector<std::string> cpfs = {kTitular, "52998224725"};
    std::vector<std::string> copies;
    for (const std::string& cpf : cpfs) {
        d.reg.CPF = cpf;
        d.reg.NOMECONTR = "CLIENTE " + cpf;
        ASSERT_TRUE(GERAR(d, settings, session));
        ASSERT_TRUE(DISQUETE(op, settings, cpf));
        const std::string doc = work_document();
        const std::size_t at = doc.find("<copiaIdentificador") + 19;
        copies.push_back(doc.substr(at, doc.size() - 9 - at));
    }
    const fs::path irpf = root / "irpf";
    fs::create_directories(irpf / "33344455560");
    write_file(irpf / "33344455560" / "33344455560-1234567890.xml",
               "<classe><copiaIdentificador cpf=\"333.444.555-60\" transmitida=\"1\"/></classe>");
    write_file(irpf / "33344455560" / "33344455560-1234567890.conf", "x");
    fs::create_directories(irpf / "22233344405");
    write_file(irpf / "22233344405" / "22233344405-0000000000.xml", "<sem-conf/>");
    fs::create_directories(irpf / "44455566609");
    write_file(irpf / "44455566609" / "44455566609-0000000000.xml", "<classe>sem copia</classe>");
    write_file(irpf / "44455566609" / "44455566609-0000000000.conf", "x");
    fs::create_directories(irpf / "outra");

    op.answer("S");
    ASSERT_TRUE(RECUP_INDICE(op, settings, 1));
    const std::string index = read_file(irpf / "iddeclaracoes.xml");
    EXPECT_EQ(index.compare(0, 38, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 0);
    EXPECT_NE(index.find("classeJava=\"serpro.ppgd.irpf.ColecaoIdDeclaracao\" "
                         "tipoItens=\"serpro.ppgd.irpf.IdentificadorDeclaracao\">"),
              std::string::npos);
    EXPECT_EQ(index_items(index),
              (std::vector<std::string>{copies[0], " cpf=\"333.444.555-60\" transmitida=\"1\"/>", copies[1]}));
    EXPECT_TRUE(fs::exists(irpf / "iddeclaracoes.conf"));
    write_file(root / "index.xml", index);
    EXPECT_EQ(std::system(("xmllint --noout " + (root / "index.xml").string() + " 2>/dev/null").c_str()), 0);
    // The declaration without control file is the filing program's: left as it was.
    EXPECT_EQ(read_file(irpf / "22233344405" / "22233344405-0000000000.xml"), "<sem-conf/>");
    const auto reports = op.texts(ScriptedOperator::Kind::Message);
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = cp850_to_utf8(reports[0]);
    for (const char* line : {"Do total de 5 pastas foram:", "Recuperadas 3 declarações", "Não recuperadas 2 sendo:",
                             "Pasta Vazia  1 sem arquivo CONF", "      22233344405", "Arquivo XML  1 com defeito",
                             "Em preenchimento 2 OK ", "Já Transmitidas  1 OK "})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    EXPECT_TRUE(op.saw("Erro de leitura "));

    // A failed stamp keeps the index just built.
    settings.stamp.command = {stamper("nada", "exit 0\n")};
    EXPECT_FALSE(RECUP_INDICE(op, settings, 0));
    EXPECT_EQ(read_file(irpf / "iddeclaracoes.xml"), index);
    EXPECT_TRUE(fs::exists(irpf / "iddeclaracoes.conf"));
    EXPECT_TRUE(op.saw(cp("Confira a versão do Java! ")));
}

TEST_F(FilingTest, IndexOfAnEmptyFolderIsRefused) {
    EXPECT_FALSE(RECUP_INDICE(op, settings, 0));
    EXPECT_TRUE(op.saw(cp("Não existem arquivos para serem recuperados! A Pasta esta correta?")));
    op.answer("N");
    EXPECT_FALSE(RECUP_INDICE(op, settings, 1));
    EXPECT_FALSE(fs::exists(root / "irpf" / "iddeclaracoes.xml"));
}

TEST_F(FilingTest, PreparaAsksReportsAndChangesTheStatus) {
    register_client({{"ESTATUS", 3}});
    settings.ENV_STAT = 1;
    settings.OPC_TRAN = 7;
    // A declaration with cash problems (spending without income): declined, nothing written.
    add(6, {{"I6_1", "HOSPITAL"}, {"I6_3", 10}, {"I6_4", 10.0}});
    compute();
    op.answer("N");
    EXPECT_FALSE(PREPARA(d, settings, session));
    EXPECT_FALSE(exists(".xml"));
    // Already delivered, declined.
    d.list(6).zap();
    compute();
    d.reg.RECIBOATU = "123456789012";
    op.answer("N");
    EXPECT_FALSE(PREPARA(d, settings, session));
    EXPECT_FALSE(exists(".xml"));
    EXPECT_TRUE(op.saw(cp("Se transferir novamente pode alterar dados já transmitidos")));
    // Accepted: sent, reported, status changed.
    op.answer("S");
    EXPECT_TRUE(PREPARA(d, settings, session));
    EXPECT_TRUE(exists(".conf"));
    EXPECT_TRUE(op.saw(cp("A declaração foi transferida para o programa da receita!\nem 00:00:00")));
    EXPECT_EQ(register_field("ESTATUS").number(), 7);
    EXPECT_EQ(d.reg.ESTATUS, 7);
    EXPECT_EQ(op.unused_answers(), 0u);
}

TEST_F(FilingTest, PreparaFailures) {
    // No filing program's folder: silent from a declaration, an alert from the sending menu.
    ExportSettings none = settings;
    none.LOCIRPF.clear();
    const std::size_t before = op.events().size();
    EXPECT_FALSE(PREPARA(d, none, session));
    EXPECT_EQ(op.events().size(), before);
    none.OPCAO_1 = 61;
    EXPECT_FALSE(PREPARA(d, none, session));
    EXPECT_TRUE(op.saw(cp("Preencha em Env Receita o Local onde está o programa da receita")));

    settings.stamp.command = {stamper("falha", "exit 2\n")};
    EXPECT_FALSE(PREPARA(d, settings, session));
    EXPECT_TRUE(op.saw(cp("A declaração NÃO foi transferida para o programa da receita!")));

    for (int i = 0; i < 2; ++i) add(2, {{"I1_1", "J"}, {"I1_2", "X"}, {"I1_4", 600000000.0}});
    compute();
    EXPECT_FALSE(PREPARA(d, settings, session));
    EXPECT_TRUE(op.saw(cp("Os dados não foram transferidos para o programa da receita!")));
}

TEST_F(FilingTest, PreparaSendsNoValueTheFormsWouldRefuse) {
    // A declaration opened to correct such a value and left as it was.
    register_client();
    add(7, {{"BEM_NRO", 1.0}, {"TIPO_BEM", 1.0}, {"VAL_ALI", 1000.0}, {"IMPPAGO", -500000.0}});
    EXPECT_FALSE(PREPARA(d, settings, session));
    EXPECT_TRUE(op.saw(cp("A declaração não foi transferida: valores que os formulários não aceitam:\n"
                          "IMP0721.DBF (cópia de trabalho), registro 1, campo IMPPAGO: valor -500000.00 negativo")));
    EXPECT_FALSE(exists(".xml"));
    EXPECT_TRUE(register_field("DENTREGA").date().empty());
}

}  // namespace
}  // namespace tarvo::exporter::test
