// Values that no form would accept, written into a client's tables by another program or by
// damage: the batch commands name the table, record and field, and neither compute, save,
// export nor print DARFs for that client. Values that may legitimately be negative or empty
// stay accepted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/cp850.h"
#include "store/catalogue.h"
#include "store/table.h"
#include "tests/support/python_dbf.h"

namespace fs = std::filesystem;
using namespace tarvo;

namespace {

constexpr const char* kClient = "11144477735";

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A row of a table as python-dbf takes it: field -> python literal.
using Row = std::map<std::string, std::string>;

// One client typed by another program: a salary, a property sold, a car received in two
// instalments, a car sold abroad, a month of stock trades with a loss, and a rural year in
// Brazil with its cash book. `change` replaces or adds fields of the rows it names
// ("table:row").
std::map<std::string, std::vector<Row>> client_rows() {
    const std::string C = "'" + std::string(kClient) + "'";
    return {
        {"9", {{{"cpf", C}, {"nomecontr", "'ANA'"}, {"nascimento", "D(1970, 5, 4)"}, {"temrural", "'S'"}}}},
        {"1", {{{"cpf", C}}}},
        {"2", {{{"cpf", C}, {"i1_1", "'J'"}, {"i1_11", "'S'"}, {"i1_2", "'FONTE'"}, {"i1_4", "50000"}}}},
        {"7",
         {{{"cpf", C}, {"cpfalien", C}, {"bem_nro", "1"}, {"tipo_bem", "1"}, {"val_ali", "300000"}, {"imppago", "0"},
           {"data_ali", "D(2020, 5, 10)"}, {"data_adq", "D(2010, 3, 15)"}, {"cpfadq", "'222.333.444-05'"}},
          {{"cpf", C}, {"cpfalien", C}, {"bem_nro", "2"}, {"tipo_bem", "2"}, {"bembrasil", "'S'"}, {"val_ali", "100000"},
           {"data_ali", "D(2020, 5, 10)"}, {"data_adq", "D(2015, 2, 1)"}, {"ven_prazo", "'S'"}, {"rec_mes06", "50000"},
           {"dia_rec06", "10"}, {"rec_mes09", "50000"}, {"dia_rec09", "15"}, {"cpfadq", "'222.333.444-05'"}},
          {{"cpf", C}, {"cpfalien", C}, {"bem_nro", "3"}, {"tipo_bem", "2"}, {"bembrasil", "'N'"}, {"codnatur", "1"},
           {"valalius", "10000"}, {"dolarven", "5.0"}, {"dolaraqu", "4.0"}, {"aqui_br", "6000"}, {"val_ali", "50000"},
           {"data_ali", "D(2020, 6, 1)"}, {"data_adq", "D(2015, 1, 1)"}, {"codexte", "'249'"}, {"cpfadq", "'222.333.444-05'"}},
          {{"cpf", C}, {"tipo_bem", "4"}, {"rvar_nro", "1"}, {"day_trade", "'1'"}, {"rec_mes03", "-500"},
           {"rec_mes04", "2000"}}}},
        {"8", {{{"cpf", C}, {"bem_nro", "1"}, {"valor_cust", "100000"}}, {{"cpf", C}, {"bem_nro", "2"}, {"valor_cust", "60000"}}}},
        {"15", {{{"cpf", C}, {"atv_brasil", "'S'"}}}},
        {"16", {{{"cpf", C}, {"atv_brasil", "'S'"}, {"i2r_00", "1"}, {"i2r_01", "'SITIO'"}, {"i2r_04", "100"}}}},
        {"19",
         {{{"cpf", C}, {"atv_brasil", "'S'"}, {"dt_lc", "D(2020, 5, 3)"}, {"valor", "1000"}, {"tipocr", "'C'"}},
          {{"cpf", C}, {"atv_brasil", "'S'"}, {"dt_lc", "D(2020, 6, 3)"}, {"valor", "300"}, {"tipocr", "'D'"}}}},
    };
}

// A change of one client's tables: a field of a row written with another value, or the bytes
// of a date field written as they stand (what no writer of dates would write).
struct Change {
    Change() = default;
    Change(int t, std::size_t r, std::string f, std::string py, std::string raw = {})
        : table(t), row(r), field(std::move(f)), python(std::move(py)), bytes(std::move(raw)) {}
    int table = 0;
    std::size_t row = 0;  // 0-based, in the table's file order
    std::string field;
    std::string python;  // the python literal, or
    std::string bytes;   // the field's raw bytes
};

class BatchValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::python_dbf_installed()) GTEST_SKIP() << "python3-dbf is not installed";
        root_ = fs::path(testing::TempDir()) / ("batch_values_" + std::to_string(getpid()));
        fs::remove_all(root_);
        for (const char* f : {"inst", "dados", "irpf", "tools", "darfs"}) fs::create_directories(root_ / f);
        const fs::path tool = root_ / "tools" / "ok.sh";
        std::ofstream(tool) << "#!/bin/sh\necho carimbo > \"${1%.xml}.conf\"\n";
        fs::permissions(tool, fs::perms::owner_all);
    }
    void TearDown() override {
        if (!HasFailure() && !root_.empty()) fs::remove_all(root_);
    }

    // Writes the client's tables anew with the change applied.
    void write_client(const Change& change = {}) {
        for (const auto& e : fs::directory_iterator(root_ / "dados")) fs::remove_all(e.path());
        auto rows = client_rows();
        if (!change.python.empty()) rows[std::to_string(change.table)].at(change.row)[change.field] = change.python;
        std::ofstream py(root_ / "dados" / "make.py");
        py << "import dbf, sys, datetime\nd = sys.argv[1]\nD = datetime.date\n";
        for (const auto& [n, list] : rows) {
            const store::TableDef* t = store::find_table(std::stoi(n));
            py << "t = dbf.Table(d + '/" << store::declaration_file(t->number) << ".dbf', '" << test::python_fields(*t)
               << "', codepage='cp850')\nt.open(dbf.READ_WRITE)\n";
            for (const Row& r : list) {
                py << "t.append({";
                for (const auto& [field, value] : r) py << "'" << field << "': " << value << ", ";
                py << "})\n";
            }
            py << "t.close()\n";
        }
        py.close();
        ASSERT_EQ(test::run_folder_script(root_ / "dados"), 0);
        if (!change.bytes.empty()) poke(change.table, change.row, change.field, change.bytes);
    }
    void poke(int table, std::size_t row, const std::string& field, const std::string& bytes) {
        const fs::path file = table_file(table);
        std::uint64_t at = 0;
        {
            store::Table t;
            ASSERT_EQ(t.open(file.string(), store::OpenMode::Shared), store::OpenStatus::Ok);
            const std::string b = read_text(file);
            const std::uint32_t header = std::uint8_t(b[8]) | std::uint8_t(b[9]) << 8;
            at = header + row * t.layout().record_length() + t.layout().offset(std::size_t(t.field_index(field)));
        }
        std::string b = read_text(file);
        b.replace(at, bytes.size(), bytes);
        std::ofstream(file, std::ios::binary) << b;
    }
    fs::path table_file(int n) const { return root_ / "dados" / (store::declaration_file(n) + ".dbf"); }

    int batch(const std::string& command) {
        std::string line = "cd " + (root_ / "inst").string() + " && HOME=" + root_.string() + " DIR2021=" +
                           (root_ / "inst").string() + " TERMINAL=09 TARVO_IHASH=" + (root_ / "tools" / "ok.sh").string() +
                           " " + TARVO_PROGRAM + " --batch " + command + " --folder " + (root_ / "dados").string();
        if (command == "export") line += " --irpf " + (root_ / "irpf").string();
        if (command == "darf") line += " --pagamento 15/03/2021 --saida " + (root_ / "darfs").string();
        return test::run(line + " >" + (root_ / "stdout.txt").string() + " 2>" + (root_ / "stderr.txt").string());
    }
    std::string log() const { return read_text(root_ / "stderr.txt"); }
    std::string results() const { return read_text(root_ / "stdout.txt"); }
    // The records of every table the client was written into (a digest of each record).
    std::map<std::string, std::vector<std::size_t>> tables() const {
        std::map<std::string, std::vector<std::size_t>> out;
        for (const auto& [n, rows] : client_rows()) {
            store::Table t;
            EXPECT_EQ(t.open(table_file(std::stoi(n)).string(), store::OpenMode::Shared), store::OpenStatus::Ok) << n;
            auto& records = out[n];
            for (t.go_top(); !t.eof(); t.skip()) records.push_back(std::hash<std::string_view>()(t.record_image()));
        }
        return out;
    }

    fs::path root_;
};

TEST_F(BatchValuesTest, AValueNoFormAcceptsFailsItsClientNamingTableRecordAndField) {
    struct Case {
        const char* name;
        Change change;
        std::string message;  // after "IMPnn21.DBF, registro "
    };
    const Case cases[] = {
        {"negative income", {2, 0, "i1_4", "", "-99999999.99"}, "1, campo I1_4: valor -99999999.99 negativo"},
        {"negative tax paid", {7, 0, "imppago", "-500000"}, "1, campo IMPPAGO: valor -500000.00 negativo"},
        {"negative cost", {8, 0, "valor_cust", "-100000"}, "1, campo VALOR_CUST: valor -100000.00 negativo"},
        {"negative rural receipt", {19, 0, "valor", "-1000"}, "1, campo VALOR: valor -1000.00 negativo"},
        {"negative month's revenue", {15, 0, "i3_05or", "-10"}, "1, campo I3_05OR: valor -10.00 negativo"},
        {"dollar rate of 0", {7, 2, "dolarven", "0"}, "3, campo DOLARVEN: cotação do dólar da venda zero"},
        {"day 99", {7, 1, "dia_rec06", "99"}, "2, campo DIA_REC06: dia 99 não existe em Junho"},
        {"31 September", {7, 1, "dia_rec09", "31"}, "2, campo DIA_REC09: dia 31 não existe em Setembro"},
        {"31 February", {7, 0, "data_ali", "", "20200231"}, "1, campo DATA_ALI: data inválida \"20200231\""},
        {"month 13", {7, 0, "data_ali", "", "20201301"}, "1, campo DATA_ALI: data inválida \"20201301\""},
        {"sale in 2021", {7, 0, "data_ali", "D(2021, 2, 1)"}, "1, campo DATA_ALI: data da venda 01/02/2021 posterior a 31/12/2020"},
        {"row 0 of stocks", {7, 3, "rvar_nro", "0"}, "4, campo RVAR_NRO: linha 0 da renda variável fora de 1 a 28"},
        {"row 29 of stocks", {7, 3, "rvar_nro", "29"}, "4, campo RVAR_NRO: linha 29 da renda variável fora de 1 a 28"},
        {"grid of kind X", {7, 3, "day_trade", "'X'"}, "4, campo DAY_TRADE: tipo de renda variável \"X\" desconhecido"},
        {"gain of kind 7", {7, 0, "tipo_bem", "7"}, "1, campo TIPO_BEM: tipo de bem 7 fora de 0 a 5"},
        {"cash-book entry of kind X", {19, 1, "tipocr", "'X'"}, "2, campo TIPOCR: tipo de lançamento \"X\" desconhecido"},
        {"cash-book entry of 2019", {19, 1, "dt_lc", "D(2019, 6, 3)"}, "2, campo DT_LC: data 03/06/2019 fora de 2020"},
        {"share above 100", {16, 0, "i2r_04", "150"}, "1, campo I2R_04: percentual 150.00 fora de 0 a 100"},
        {"garbage birth date", {9, 0, "nascimento", "", "19XY0504"}, "1, campo NASCIMENTO: data inválida \"19XY0504\""},
        {"number of letters", {2, 0, "i1_4", "", "         ABC"}, "1, campo I1_4: valor não numérico \"ABC\""},
    };
    const std::map<int, const char*> file = {{2, "IMP0221"}, {7, "IMP0721"}, {8, "IMP0821"}, {9, "IMP0921"},
                                             {15, "IMP1521"}, {16, "IMP1621"}, {19, "IMP1921"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_client(c.change);
        const auto before = tables();
        EXPECT_EQ(batch("calc"), 1);
        const std::string expected = "CPF " + std::string(kClient) + ": ERRO: " + file.at(c.change.table) +
                                     ".DBF, registro " + c.message;
        EXPECT_NE(log().find(expected), std::string::npos) << expected << "\n" << log();
        EXPECT_NE(results().find(std::string(kClient) + ";erro"), std::string::npos) << results();
        EXPECT_EQ(tables(), before);  // nothing computed or saved over the client
    }
}

TEST_F(BatchValuesTest, NoCommandTakesAClientWithSuchAValue) {
    write_client({7, 0, "imppago", "-500000"});
    const auto before = tables();
    EXPECT_EQ(batch("darf"), 1);
    EXPECT_EQ(results(), std::string(kClient) + ";erro\n");  // no DARF of 633,306.22
    EXPECT_TRUE(fs::is_empty(root_ / "darfs"));
    EXPECT_EQ(batch("export"), 1);
    EXPECT_FALSE(fs::exists(root_ / "irpf" / kClient));
    EXPECT_NE(log().find("campo IMPPAGO"), std::string::npos) << log();
    EXPECT_EQ(tables(), before);
}

TEST_F(BatchValuesTest, LossesEmptyDatesAndLegitimateValuesAreAccepted) {
    // The stock month's loss (-500.00), the holding's empty sale date, the register's empty
    // delivery date: as typed on the forms.
    write_client();
    ASSERT_EQ(batch("calc"), 0) << log();
    EXPECT_NE(results().find(std::string(kClient) + ";calculado;"), std::string::npos) << results();
    EXPECT_EQ(batch("export"), 0) << log();
    EXPECT_EQ(batch("darf"), 0) << log();
}

}  // namespace

namespace {

TEST_F(BatchValuesTest, TheExportLeavesAClientOpenOnAnotherTerminal) {
    // Terminal 07 has the declaration open: when it leaves, it writes the register back, and a
    // delivery date the export wrote would be lost.
    write_client({9, 0, "nusuat", "'07'"});
    const auto before = tables();
    EXPECT_EQ(batch("export"), 1);
    EXPECT_NE(log().find("CPF " + std::string(kClient) + ": ERRO: " +
                         cp850_to_utf8(cp("declaração aberta em outro terminal (07)"))),
              std::string::npos)
        << log();
    EXPECT_EQ(results(), std::string(kClient) + ";erro\n");
    EXPECT_FALSE(fs::exists(root_ / "irpf" / kClient));
    EXPECT_EQ(tables(), before);  // no delivery date
    // Closed there, it is sent and dated.
    write_client();
    EXPECT_EQ(batch("export"), 0) << log();
    EXPECT_TRUE(fs::exists(root_ / "irpf" / kClient / (std::string(kClient) + "-0000000000.xml")));
}

}  // namespace
