// The batch import: each file read into the clients of the data folder, one result line per
// client a file gave, the exit status 0 only when every file was imported, and the access
// codes and passwords never written to its output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/operator.h"
#include "core/text.h"
#include "store/access.h"
#include "store/table.h"
#include "tests/import/filing_records.h"
#include "tests/support/python_dbf.h"

namespace fs = std::filesystem;
using namespace tarvo;

namespace {

constexpr const char* kClient = "11144477735";

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A line of the assets text file: the 30 fields, those given by number.
std::string asset_line(const std::string& value_now) {
    std::string out;
    for (int i = 1; i <= 30; ++i) {
        std::string v = i == 1 ? kClient : i == 2 ? "1" : i == 3 ? "APARTAMENTO" : i == 5 ? value_now : i == 6 ? "11" : "";
        out += (i > 1 ? "\t" : "") + v;
    }
    return out + "\r\n";
}

class BatchImport : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(testing::TempDir()) / ("batch_import" + std::to_string(getpid()));
        fs::remove_all(root);
        for (const char* f : {"inst", "dados", "orig"}) fs::create_directories(root / f);
        ScriptedOperator op;
        store::Access a(op);
        a.settings.data_folder = (root / "dados").string();
        a.settings.install_folder = a.settings.work_folder = (root / "inst").string();
        ASSERT_TRUE(a.ABERTURA(9, true));
        ASSERT_TRUE(a.area(9).append_blank());
        a.area(9).put("CPF", Value(std::string(kClient)));
        a.area(9).put("NOMECONTR", Value("ANA"));
        a.area(9).commit();
        a.close_all();
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(root);
    }
    // Runs the batch import; its exit status, standard output and error kept.
    int import(const std::string& kind, const std::string& files) {
        const std::string command = "cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() +
                                    " TERMINAL=09 " + TARVO_PROGRAM + " --batch import --folder " + (root / "dados").string() +
                                    " --tipo " + kind + " " + files + " >" + (root / "out.txt").string() + " 2>" +
                                    (root / "err.txt").string();
        const int status = test::run(command);
        out = read_text(root / "out.txt");
        err = read_text(root / "err.txt");
        return status;
    }
    std::string path(const char* name) { return (root / "orig" / name).string(); }

    fs::path root;
    std::string out, err;
};

TEST_F(BatchImport, OneLinePerFileAndTheStatusOfTheWhole) {
    const std::string good = path("Bens11144477735.TXT");
    write_text(good, asset_line("1.000,00"));
    ASSERT_EQ(import("bens-txt", good), 0) << err;
    EXPECT_EQ(out, good + ";" + kClient + ";importado\n");
    EXPECT_NE(err.find("1 arquivos, 0 com erro"), std::string::npos) << err;

    // A value no form accepts: the file fails, named with its line, the others are done.
    const std::string bad = path("Bens22233344405.TXT");
    write_text(bad, asset_line("-5,00"));
    const std::string missing = path("Bens52998224725.TXT");
    EXPECT_EQ(import("bens-txt", bad + " " + good + " " + missing), 1);
    EXPECT_NE(out.find(bad + ";22233344405;erro\n"), std::string::npos) << out;
    EXPECT_NE(out.find(good + ";" + kClient + ";importado\n"), std::string::npos) << out;
    EXPECT_NE(err.find(std::string(kClient) + ": já existente"), std::string::npos) << err;  // read the second time
    EXPECT_NE(out.find(missing + ";;erro\n"), std::string::npos) << out;
    EXPECT_NE(err.find("linha 1, campo (5) ExercicioAtual"), std::string::npos) << err;
    EXPECT_NE(err.find("com erro: " + bad + " " + missing), std::string::npos) << err;
}

TEST_F(BatchImport, AccessCodesNeverWrittenOut) {
    const std::string codes = path("ECAC.TXT");
    write_text(codes, std::string(kClient) + ";987654321098;Segr3d0X;31/12/2021\r\n" + "12345678909;111122223333;0utraX;31/12/2021\r\n");
    EXPECT_EQ(import("ecac", codes), 1);  // the second client is in no folder
    EXPECT_NE(out.find(codes + ";" + kClient + ";importado\n"), std::string::npos) << out;
    EXPECT_NE(out.find(codes + ";12345678909;erro\n"), std::string::npos) << out;
    for (const char* secret : {"987654321098", "Segr3d0X", "111122223333", "0utraX"}) {
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
        EXPECT_EQ(err.find(secret), std::string::npos) << secret;
    }
}

// Last year's declaration of a new client, converted by the batch; the declaration then opens,
// computes and exports.
TEST_F(BatchImport, PreviousYearDeclarationBecomesThisYearsClient) {
    using import::test::FilingRecordOut;
    const std::string cpf = "12345678909", name = cpf + "-IRPF-A-2020-2019-ORIGI.DEC";
    const std::vector<FilingRecordOut> records = {
        FilingRecordOut("IR").set("SISTEMA", "IRPF").set("EXERCICIO", "2020").set("ANO_BASE", "2019").set("CODIGO_RECNET", "3000")
            .set("NR_CPF", cpf).set("NR_RECIBO_DECLARACAO_TRANSMITIDA", "1234567890"),
        FilingRecordOut("16", cpf).set("NM_NOME", "BELTRANO DA SILVA").set("TIP_LOGRA", "RUA").set("NM_LOGRA", "DAS FLORES")
            .set("NR_CEP", "13000000").set("SG_UF", "SP").set("DT_NASCIM", "15061970"),
        FilingRecordOut("21", cpf).set("NR_PAGADOR", "11222333000181").set("NM_PAGADOR", "EMPRESA EXEMPLO").set("VR_RENDTO", "6000000"),
        FilingRecordOut("27", cpf).set("CD_BEM", "61").set("CD_PAIS", "105").set("TX_BEM", "CONTA CORRENTE").set("VR_ATUAL", "500000"),
        FilingRecordOut("28", cpf).set("CD_DIV", "11").set("TX_DIV", "EMPRESTIMO").set("VR_ATUAL", "100000"),
        FilingRecordOut("T9", cpf)};
    const std::string file = path(name.c_str());
    write_text(file, import::test::filing_file_text(name, records));
    ASSERT_EQ(import("dec", file), 0) << err;
    EXPECT_EQ(out, file + ";" + cpf + ";importado\n");
    // Once more: the client is there already.
    EXPECT_EQ(import("dec", file), 1);
    EXPECT_NE(err.find("existente"), std::string::npos) << err;

    fs::create_directories(root / "irpf");
    const fs::path tool = root / "ok.sh";
    std::ofstream(tool) << "#!/bin/sh\necho carimbo > \"${1%.xml}.conf\"\n";
    fs::permissions(tool, fs::perms::owner_all);
    const auto batch = [&](const std::string& verb) {
        const std::string command = "cd " + (root / "inst").string() + " && HOME=" + root.string() + " DIR2021=" + (root / "inst").string() +
                                    " TERMINAL=09 TARVO_IHASH=" + tool.string() + " " + TARVO_PROGRAM + " --batch " + verb + " --folder " +
                                    (root / "dados").string() + (verb == "export" ? " --irpf " + (root / "irpf").string() : "") + " " + cpf +
                                    " >" + (root / "out.txt").string() + " 2>" + (root / "err.txt").string();
        const int status = test::run(command);
        out = read_text(root / "out.txt");
        err = read_text(root / "err.txt");
        return status;
    };
    ASSERT_EQ(batch("calc"), 0) << err;
    EXPECT_EQ(out.rfind(cpf + ";calculado;", 0), 0u) << out;
    ASSERT_EQ(batch("export"), 0) << err;
    const std::string xml = read_text(root / "irpf" / cpf / (cpf + "-0000000000.xml"));
    EXPECT_NE(xml.find("BELTRANO DA SILVA"), std::string::npos);
    EXPECT_NE(xml.find("NIFontePagadora=\"11.222.333/0001-81\""), std::string::npos);
    EXPECT_NE(xml.find("rendRecebidoPJ=\"0,01\""), std::string::npos);  // to be typed again
}

// The pre-filled declaration over a registered client; an ordinary declaration file given as
// one is refused (its first line gives no exercise where the pre-filled one has it).
TEST_F(BatchImport, PrefilledDeclaration) {
    using import::test::FilingRecordOut;
    const std::string name = std::string(kClient) + "-IRPF-PP-2020-2021.DEC", file = path(name.c_str());
    const FilingRecordOut head = FilingRecordOut("IR").set("SISTEMA", "IRPF").set("EXERCICIO", "2021").set("NR_CPF", kClient);
    const FilingRecordOut id = FilingRecordOut("16", kClient).set("NM_NOME", "ANA DE SOUZA").set("SG_UF", "SP");
    write_text(file, import::test::filing_file_text(
                         name, {FilingRecordOut("PP").set("SISTEMA", "IRPF-PP").set("EXERCICIO", "2021"), head, id, FilingRecordOut("T9", kClient)}));
    ASSERT_EQ(import("pre", file), 0) << err;
    EXPECT_EQ(out, file + ";" + kClient + ";importado\n");
    const std::string plain = path("plain.DEC");
    write_text(plain, import::test::filing_file_text("plain.DEC", {head, id, FilingRecordOut("T9", kClient)}));
    EXPECT_EQ(import("pre", plain), 1);
    EXPECT_NE(err.find("linha 1"), std::string::npos) << err;
}

// This year's declaration with a property sold in instalments: after the import the batch's
// computation gives the gain and the tax the file states, month by month, and the export writes
// the sale in the capital-gain section.
TEST_F(BatchImport, PropertySoldInInstalmentsComputesAsTheFileStates) {
    using import::test::FilingRecordOut;
    const std::string cpf = "12345678909", name = cpf + "-IRPF-A-2021-2020-ORIGI.DEC";
    // What the file states, in cents: the gain and tax of the sale, and of each instalment.
    struct Month { const char* date; const char* received; const char* brokerage; const char* gain; const char* tax; int mm; };
    const Month months[] = {{"10032020", "5000000", "1000000", "1705211", "255781", 3}, {"15062020", "5000000", "0", "2131514", "319727", 6}};
    const char* gain = "12362784";
    const char* tax = "1854417";
    std::vector<FilingRecordOut> records = {
        FilingRecordOut("IR").set("SISTEMA", "IRPF").set("EXERCICIO", "2021").set("ANO_BASE", "2020").set("CODIGO_RECNET", "3000")
            .set("NR_CPF", cpf),
        FilingRecordOut("16", cpf).set("NM_NOME", "BELTRANO DA SILVA").set("SG_UF", "SP").set("DT_NASCIM", "15061970"),
        FilingRecordOut("60", cpf).set("NR_CPF_BENEFICIARIO", cpf).set("GC_TRANSP_VR_EXCLUSIVO", "3836725"),
        FilingRecordOut("61", cpf).set("NR_CPF_BENEFICIARIO", cpf).set("NR_OPERACAO", "0001").set("IN_BRASIL_EXTERIOR", "1")
            .set("NM_IMOVEL_DESCRICAO", "APARTAMENTO EM CAMPINAS").set("END_LOGRADOURO", "DAS FLORES").set("END_UF", "SP")
            .set("DT_AQUISICAO", "15012010").set("VR_AQUISICAO", "10000000").set("IN_PROPR_OUTRO_IMOVEL", "1").set("CD_OPERACAO", "1")
            .set("DT_ALIENACAO", "10032020").set("IN_ALIENPRAZO", "1").set("VR_OPERACAO", "30000000").set("VR_CORRETAGEM", "1000000")
            .set("VR_GCAP_CI", gain).set("VR_ALIQUOTA_MEDIA_CI", "15000000").set("VR_IMPOSTO_DEVIDO_CI", tax)
            .set("VR_RECEBIDO_CL", "10000000").set("VR_CORRETAGEM_CL", "1000000").set("VR_TOTAL_CB", tax)
            .set("VR_IR_DEVIDO_CB", "575508").set("VR_IMPOSTO_PAGO_CB", "575508").set("VR_EXCLUSIVO_CB", "3836725"),
        FilingRecordOut("65", cpf).set("NR_OPERACAO", "0001").set("IN_TIPO", "1").set("NR_CPFCNPJ", kClient).set("NR_NOME", "ANA")};
    for (const Month& m : months)
        records.push_back(FilingRecordOut("71", cpf).set("NR_OPERACAO", "0001").set("DT_PARCELA", m.date).set("VR_VALOR", m.received)
                              .set("VR_CORRETAGEM", m.brokerage).set("VR_RESULTADO_5_PARCELA", m.gain)
                              .set("VR_ALIQUOTA_MEDIA_PARCELA", "15000000").set("VR_IMPOSTO_DEVIDO_PARCELA", m.tax)
                              .set("VR_IMPOSTO_PAGO_PARCELA_BRASIL", m.tax));
    records.push_back(FilingRecordOut("T9", cpf));
    const std::string file = path(name.c_str());
    write_text(file, import::test::filing_file_text(name, records));
    ASSERT_EQ(import("dec", file), 0) << err;
    EXPECT_EQ(out, file + ";" + cpf + ";importado\n");

    fs::create_directories(root / "irpf");
    const fs::path tool = root / "ok.sh";
    std::ofstream(tool) << "#!/bin/sh\necho carimbo > \"${1%.xml}.conf\"\n";
    fs::permissions(tool, fs::perms::owner_all);
    const auto batch = [&](const std::string& verb) {
        const std::string command = "cd " + (root / "inst").string() + " && HOME=" + root.string() + " DIR2021=" + (root / "inst").string() +
                                    " TERMINAL=09 TARVO_IHASH=" + tool.string() + " " + TARVO_PROGRAM + " --batch " + verb + " --folder " +
                                    (root / "dados").string() + (verb == "export" ? " --irpf " + (root / "irpf").string() : "") + " " + cpf +
                                    " >" + (root / "out.txt").string() + " 2>" + (root / "err.txt").string();
        const int status = test::run(command);
        err = read_text(root / "err.txt");
        return status;
    };
    ASSERT_EQ(batch("calc"), 0) << err;
    const auto cents = [](const char* c) { return std::stod(c) / 100; };
    {
        ScriptedOperator op;
        store::Access a(op);
        a.settings.data_folder = (root / "dados").string();
        a.settings.install_folder = a.settings.work_folder = (root / "inst").string();
        ASSERT_TRUE(a.ABERTURA(7, true));
        store::Table& t = a.area(7);
        int sales = 0;
        for (t.go_top(); !t.eof(); t.skip()) {
            if (trim(t.get("CPF").text()) != cpf) continue;
            ++sales;
            EXPECT_NEAR(t.get("GAN_TRIV").number(), cents(gain), 0.001);
            EXPECT_NEAR(t.get("FR2").number(), 0.3493272, 1e-8);  // the computation's own: the reduction of 123 months
            EXPECT_NEAR(t.get("VAL_IMPOSV").number(), cents(tax), 0.001);
            double gains = 0, taxes = 0;
            for (const Month& m : months) {
                const std::string mm = m.mm < 10 ? "0" + std::to_string(m.mm) : std::to_string(m.mm);
                EXPECT_NEAR(t.get("VAL_TRI" + mm).number(), cents(m.gain), 0.001) << mm;
                EXPECT_NEAR(t.get("IMP_DEV" + mm).number(), cents(m.tax), 0.001) << mm;
                gains += cents(m.gain);
                taxes += cents(m.tax);
            }
            EXPECT_NEAR(t.get("VAL_TRIBU").number(), gains, 0.001);
            EXPECT_NEAR(t.get("VAL_IMPOSP").number(), taxes, 0.001);
            EXPECT_NEAR(t.get("VAL_RECOL").number(), 100000.00, 0.001);
        }
        EXPECT_EQ(sales, 1);
        a.close_all();
    }
    ASSERT_EQ(batch("export"), 0) << err;
    std::string xml;
    for (const auto& e : fs::directory_iterator(root / "irpf" / cpf))
        if (e.path().extension() == ".xml") xml = read_text(e.path());
    const std::size_t property = xml.find("<bensImoveis");
    ASSERT_NE(property, std::string::npos) << xml.substr(0, 200);
    const std::size_t item = xml.find("<item ", property);
    ASSERT_NE(item, std::string::npos);
    const std::size_t calc = xml.find("<calculoImposto ", item);
    ASSERT_NE(calc, std::string::npos);
    const std::string head = xml.substr(calc, xml.find('>', calc) - calc);
    EXPECT_NE(head.find("ganhoCapitalTotal=\"123.627,84\""), std::string::npos) << head;
    EXPECT_NE(head.find("impostoDevido=\"18.544,17\""), std::string::npos) << head;
    EXPECT_NE(xml.find("APARTAMENTO EM CAMPINAS", property), std::string::npos);
}

// The rural-only and the capital-gain imports of a declaration file: the status says whether the
// file gave what was asked.
TEST_F(BatchImport, RuralAndCapitalGainKinds) {
    using import::test::FilingRecordOut;
    const std::string name = std::string(kClient) + "-IRPF-A-2021-2020-ORIGI.DEC", file = path(name.c_str());
    write_text(file, import::test::filing_file_text(
                         name, {FilingRecordOut("IR").set("SISTEMA", "IRPF").set("EXERCICIO", "2021").set("NR_CPF", kClient),
                                FilingRecordOut("16", kClient).set("NM_NOME", "ANA"),
                                FilingRecordOut("50", kClient).set("IN_EXTERIOR", "0").set("NM_IMOVEL", "SITIO"),
                                FilingRecordOut("T9", kClient)}));
    ASSERT_EQ(import("rural", file), 0) << err;
    EXPECT_EQ(out, file + ";" + kClient + ";importado\n");
    EXPECT_EQ(import("gcap", file), 1);
    EXPECT_EQ(out, file + ";" + kClient + ";erro\n");
    EXPECT_NE(err.find("não tem ganho de capital"), std::string::npos) << err;
}

TEST_F(BatchImport, WrongCommandLines) {
    EXPECT_EQ(import("planilha", path("x.txt")), 2);
    EXPECT_NE(err.find("tipo desconhecido planilha"), std::string::npos) << err;
    EXPECT_EQ(import("leao", ""), 2);
    EXPECT_NE(err.find("falta o arquivo a importar"), std::string::npos) << err;
}

}  // namespace
