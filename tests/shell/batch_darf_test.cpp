#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A data folder written by python3-dbf: two clients with quotas (the income and the tax
// withheld leave 3,000.00 to pay in the three quotas chosen, and 8.50 in one), a Carnê-Leão
// month paid in part (monthly totals typed: the month's tax on 5000.00 is 505.64), a real
// property sold for cash, a stock-market month, and a declaration delivered late.
void write_folder(const fs::path& dir) {
    std::ofstream py(dir / "make.py");
    py << "import dbf, sys, datetime\nd = sys.argv[1]\n";
    for (int n : {1, 2, 7, 9, 12}) {
        const store::TableDef* t = store::find_table(n);
        py << "t = dbf.Table(d + '/" << store::declaration_file(n) << ".dbf', '" << python_fields(*t)
           << "', codepage='cp850')\nt.open(dbf.READ_WRITE)\n";
        switch (n) {
            case 9:
                py << "t.append({'cpf': '11144477735', 'nomecontr': 'ANA MARIA SILVA', 'telefo': '912345678'})\n";
                py << "t.append({'cpf': '52998224725', 'nomecontr': 'BRUNO', 'dentrega': datetime.date(2021, 7, 15)})\n";
                break;
            case 1:
                py << "t.append({'cpf': '11144477735', 'qtd_quota': 3, 'i13_37': 1000, 'i13_23': 3000, 'cal_auto': 2})\n";
                py << "t.append({'cpf': '52998224725', 'qtd_quota': 1, 'i13_37': 8.5, 'i13_23': 500})\n";
                break;
            case 2:
                // Ana: 60,000.00 and the 5,000.00 of the Carne-Leao pay 7,442.68; 3,937.04 withheld
                // and 505.64 of Carne-Leao leave 3,000.00. Bruno: 30,000.00 pay 536.42.
                py << "t.append({'cpf': '11144477735', 'i1_1': 'J', 'i1_11': 'S', 'i1_4': 60000, 'i1_5': 3937.04})\n";
                py << "t.append({'cpf': '52998224725', 'i1_1': 'J', 'i1_11': 'S', 'i1_4': 30000, 'i1_5': 527.92})\n";
                break;
            case 12: py << "t.append({'cpf': '11144477735', 'i2_103': 5000, 'i2_503': 50, 'i2_603': 150})\n"; break;
            case 7:
                py << "t.append({'cpf': '11144477735', 'cpfalien': '11144477735', 'bem_nro': 1, 'tipo_bem': 1, "
                      "'data_ali': datetime.date(2020, 8, 10), 'val_tribu': 2000, 'val_imposv': 300})\n";
                // May's stock trades: a gain of 1,000.00, 150.00 of tax.
                py << "t.append({'cpf': '11144477735', 'tipo_bem': 4, 'rvar_nro': 1, 'day_trade': '1', 'rec_mes05': 1000})\n";
                break;
        }
        py << "t.close()\n";
    }
}

std::string lines_of(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) out += line + "\n";
    return out;
}

}  // namespace

TEST(BatchDarf, AFolderWrittenByAnotherProgramPaidOnOneDate) {
    if (!tarvo::test::python_dbf_installed()) GTEST_SKIP() << "python3-dbf is not installed";
    const fs::path root = fs::path(testing::TempDir()) / ("darf" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char* sub : {"inst", "dados", "saida"}) fs::create_directories(root / sub);
    write_folder(root / "dados");
    ASSERT_EQ(tarvo::test::run_folder_script(root / "dados"), 0);

    const std::string prefix = "cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() +
                               " TERMINAL=09 " + TARVO_PROGRAM + " --batch darf --folder " + (root / "dados").string();
    ASSERT_EQ(run(prefix + " --pagamento 30/06/2021 --saida " + (root / "saida").string() + " >" +
                  (root / "out.txt").string() + " 2>" + (root / "err.txt").string()),
              0)
        << read_text(root / "err.txt");
    // Paid on 30/06/2021: quota 1 thirty days late (9.90 % and 1 %), quota 2 on its due date
    // and quota 3 ahead (1 % each); March's Carnê-Leão (505.64 less 50.00 paid), the August gain and May's stocks late
    // (20 %, the SELIC from the month after the due month to May 2021 and 1 %). Bruno's quota
    // of 8.50 with its charges stays below 10.00: no line; his declaration was delivered in
    // July: two months of 1 % of 500.00, the minimum fine.
    EXPECT_EQ(lines_of(read_text(root / "out.txt")),
              "11144477735;0211;31/12/2020;31/05/2021;1000.00;99.00;10.00;1109.00\n"
              "11144477735;0211;31/12/2020;30/06/2021;1000.00;0.00;10.00;1010.00\n"
              "11144477735;0211;31/12/2020;30/07/2021;1000.00;0.00;10.00;1010.00\n"
              "11144477735;0190;31/03/2020;30/04/2020;455.64;91.13;15.45;562.22\n"
              "11144477735;4600;10/08/2020;30/09/2020;300.00;60.00;7.29;367.29\n"
              "11144477735;6015;29/05/2020;30/06/2020;150.00;30.00;4.41;184.41\n"
              "52998224725;5320;31/12/2020;31/05/2021;165.74;0.00;0.00;165.74\n");
    const std::string err = read_text(root / "err.txt");
    EXPECT_NE(err.find("CPF 52998224725"), std::string::npos) << err;

    // The printed DARFs and their PDF; the quota below 10.00 printed with its warning.
    const fs::path ana_txt = root / "saida" / "DARF-11144477735ANA SILVA.TXT";
    const fs::path bruno_txt = root / "saida" / "DARF-52998224725BRUNO.TXT";
    ASSERT_TRUE(fs::exists(ana_txt));
    ASSERT_TRUE(fs::exists(root / "saida" / "DARF-11144477735ANA SILVA.PDF"));
    EXPECT_NE(read_text(bruno_txt).find("|VALOR INFERIOR R$ 10,00 - NAO PAGAR|"), std::string::npos);
    if (run("pdftotext -v >/dev/null 2>&1") == 0) {
        ASSERT_EQ(run("pdftotext -layout '" + (root / "saida" / "DARF-11144477735ANA SILVA.PDF").string() + "' " +
                      (root / "ana.txt").string()),
                  0);
        const std::string text = read_text(root / "ana.txt");
        for (const char* want : {"0211", "31/05/2021", "1.109,00", "0190", "562,22"})
            EXPECT_NE(text.find(want), std::string::npos) << want;
    }

    // A weekend payment date is moved to Monday; a date that is not one, or an output folder
    // that does not exist, is a wrong command line.
    EXPECT_EQ(run(prefix + " --pagamento 31/02/2021 >/dev/null 2>&1"), 2);
    EXPECT_EQ(run(prefix + " >/dev/null 2>&1"), 2);
    EXPECT_EQ(run(prefix + " --pagamento 30/06/2021 --saida " + (root / "nada").string() + " >/dev/null 2>&1"), 2);
    ASSERT_EQ(run(prefix + " --pagamento 03/07/2021 11144477735 >" + (root / "out2.txt").string() + " 2>&1"), 0);
    EXPECT_NE(read_text(root / "out2.txt").find("11144477735;0211;31/12/2020;30/06/2021;1000.00;16.50;13.10;1029.60"),
              std::string::npos)
        << read_text(root / "out2.txt");
    // A CPF not in the folder fails the run.
    EXPECT_EQ(run(prefix + " --pagamento 30/06/2021 00000000191 >/dev/null 2>&1"), 1);
    if (!HasFailure()) fs::remove_all(root);
}

TEST(BatchDarf, ASelicTableThatLacksAMonthTheInterestNeedsFailsTheClient) {
    if (!tarvo::test::python_dbf_installed()) GTEST_SKIP() << "python3-dbf is not installed";
    const fs::path root = fs::path(testing::TempDir()) / ("darf_selic" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char* sub : {"inst", "dados"}) fs::create_directories(root / sub);
    write_folder(root / "dados");
    ASSERT_EQ(tarvo::test::run_folder_script(root / "dados"), 0);
    const std::string command = "cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() +
                                " TERMINAL=09 " + TARVO_PROGRAM + " --batch darf --folder " + (root / "dados").string() +
                                " --pagamento 30/06/2021 >" + (root / "out.txt").string() + " 2>" + (root / "err.txt").string();
    ASSERT_EQ(run(command), 0) << read_text(root / "err.txt");  // installs the shipped rates
    const fs::path selic = root / "inst" / "UFIRM.DBF";
    const std::string shipped = read_text(selic);
    // The byte offset of the rate of month `anomes`.
    const auto rate_at = [&](const std::string& anomes) {
        store::Table t;
        EXPECT_EQ(t.open(selic.string(), store::OpenMode::Shared), store::OpenStatus::Ok);
        for (t.go_top(); !t.eof(); t.skip())
            if (t.get("ANOMES").text() == anomes)
                return std::size_t(std::uint8_t(shipped[8]) | std::uint8_t(shipped[9]) << 8) +
                       (t.recno() - 1) * t.layout().record_length() + t.layout().offset(std::size_t(t.field_index("TJM")));
        ADD_FAILURE() << anomes;
        return std::size_t(0);
    };
    struct Case {
        const char* name;
        std::string bytes;    // the table's file
        std::string message;  // on standard error
        bool damaged;         // the message says how to put the shipped table back
    };
    std::string letters = shipped;
    letters.replace(rate_at("202008"), 6, "   ABC");
    // Consistent, but the months after 2020 left out.
    std::string short_table;
    {
        std::string csv = "ANOMES,TJM,SIMB_MOED\n";
        store::Table t;
        ASSERT_EQ(t.open(selic.string(), store::OpenMode::Shared), store::OpenStatus::Ok);
        for (t.go_top(); !t.eof(); t.skip())
            if (t.get("ANOMES").text() <= "202012")
                csv += t.get("ANOMES").text() + "," + std::to_string(t.get("TJM").number()) + ",R$\n";
        t.close();
        const fs::path built = root / "curta";
        ASSERT_EQ(store::build_table_from_csv(*store::find_table(51), csv, built.string()), "");
        short_table = read_text(store::find_file((root / "curta.DBF").string()));
        ASSERT_FALSE(short_table.empty());
    }
    const Case cases[] = {
        {"a rate of letters", letters, "taxa \"ABC\" inválida", true},
        {"a copy cut short", shipped.substr(0, shipped.size() / 2), "a tabela UFIRM não pôde ser aberta", true},
        {"months left out", short_table, "última taxa: 12/2020", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(selic, std::ios::binary | std::ios::trunc) << c.bytes;
        fs::remove(root / "inst" / "UFIRM.CDX");
        EXPECT_EQ(run(command), 1);
        const std::string out = read_text(root / "out.txt"), err = read_text(root / "err.txt");
        // No DARF of Ana's with understated interest; Bruno's late-filing fine needs no rate.
        EXPECT_EQ(out.find("11144477735;0"), std::string::npos) << out;
        EXPECT_NE(out.find("11144477735;erro"), std::string::npos) << out;
        EXPECT_NE(out.find("52998224725;5320;31/12/2020;31/05/2021;165.74"), std::string::npos) << out;
        EXPECT_NE(err.find("CPF 11144477735: ERRO: "), std::string::npos) << err;
        EXPECT_NE(err.find("DARFs não emitidos"), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(err.find("apague UFIRM.DBF") != std::string::npos, c.damaged) << err;
    }
    if (!HasFailure()) fs::remove_all(root);
}
