// Command 20 on the headless screen: the transmitted declarations of the filing program of 2019
// found beside the program of the terminal's settings and read into the earlier years, then
// listed; without the program's folder configured, the operator is told.
#include <gtest/gtest.h>

#include <fstream>

#include "core/cp850.h"
#include "core/text.h"
#include "shell/dispatcher.h"
#include "tests/import/filing_records.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/table_records.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;
using tarvo::import::test::FilingRecordOut;
using tarvo::import::test::filing_file_text;

namespace {

constexpr const char* kClient = "11144477735";

class HistoryCommandTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        start_program();
        append_record(program.access.settings, 9, {{"CPF", Value(std::string(kClient))}, {"NOMECONTR", Value("MARIA DA SILVA")}});
    }
    // A complete declaration of the exercise 2019 in that year's program's TRANSMITIDAS folder.
    void transmitted() {
        const std::filesystem::path dir = folder / "RFB" / "IRPF2019" / "Transmitidas";
        std::filesystem::create_directories(dir);
        const std::string name = std::string(kClient) + "-IRPF-A-2019-2018-ORIGI.DEC";
        const std::vector<FilingRecordOut> records = {
            FilingRecordOut("IR").set("SISTEMA", "IRPF").set("EXERCICIO", "2019").set("ANO_BASE", "2018").set("NR_CPF", kClient),
            FilingRecordOut("16", kClient).set("NM_NOME", "MARIA DA SILVA").set("IN_COMPLETA", "S"),
            FilingRecordOut("20", kClient).set("VR_TOTTRIB", "9000000").set("VR_IMPPAGAR", "50000"),
            FilingRecordOut("T9", kClient).set("QT_R16", "1").set("QT_R20", "1")};
        std::ofstream(dir / name, std::ios::binary) << filing_file_text(name, records);
    }
    void command(int choice, std::initializer_list<ScriptItem> keys) {
        backend.script(keys);
        MENUSELECT(program, 20, choice, 0);
        EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    }
};

}  // namespace

TEST_F(HistoryCommandTest, ReadsTheYearAndListsIt) {
    program.config.ROTAJAVA = "";
    command(1, {keys::kEnter});
    EXPECT_TRUE(saw("Preencha abaixo em Pasta do IRPF a pasta do programa da receita"));

    transmitted();
    program.config.ROTAJAVA = (folder / "RFB" / "IRPF2021" / "aplicacao" / "dados").string();
    command(1, {Wait{1000}, keys::kEnter});  // the report of the year (the reading polls for Esc)
    EXPECT_TRUE(saw("Programa 2019: 1 gravado(s), 0 sem cadastro nas pastas, 0 recusado(s)")) << backend.dump();
    store::Table t;
    ASSERT_TRUE(open(t, "ULTANOS"));
    t.go_top();
    ASSERT_FALSE(t.eof());
    EXPECT_EQ(trim(t.get("CPF").text()), kClient);
    EXPECT_EQ(trim(t.get("ANOBASE").text()), "2018");
    EXPECT_EQ(t.get("TOTRTRIB").number(), 90000.0);
    EXPECT_EQ(t.get("RESULTAD").number(), 1.0);
    t.close();

    // The list: the year's model corrected by hand (the key columns are the reading's).
    command(6, {keys::kRight, keys::kRight, keys::kRight, "N", keys::kEnter, keys::kEsc, keys::kEsc});
    ASSERT_TRUE(open(t, "ULTANOS"));
    t.go_top();
    EXPECT_EQ(trim(t.get("COMPLETA").text()), "N");
    EXPECT_EQ(trim(t.get("CPF").text()), kClient);
}
