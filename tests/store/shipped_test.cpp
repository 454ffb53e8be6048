#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "core/cp850.h"
#include "core/csv.h"
#include "core/numbers.h"
#include "core/text.h"
#include "data/embedded.h"
#include "store/shipped.h"
#include "store/table.h"
#include "tests/store/store_fixture.h"

using namespace tarvo;
using namespace tarvo::store;
using tarvo::store::test::have_dbfread;
using tarvo::store::test::python;
namespace fs = std::filesystem;

namespace {

std::vector<CsvSource> sources() {
    std::vector<CsvSource> out;
    for (const EmbeddedFile& f : embedded_data_files()) out.push_back({std::string(f.name), f.content});
    return out;
}

// One installation folder with every shipped table, built once for the suite.
class ShippedTables : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new fs::path(fs::path(testing::TempDir()) / ("shipped_" + std::to_string(getpid())));
        fs::remove_all(*folder);
        fs::create_directories(*folder);
        result = new ShippedResult(install_shipped_tables(folder->string(), sources()));
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder);
        delete folder;
        delete result;
    }
    // Opens a table with its first index and seeks `key`; the table stays open in `t`.
    static bool seek(Table& t, const std::string& file, const Value& key, const std::string& index_key) {
        if (t.open((*folder / (file + ".DBF")).string(), OpenMode::Shared) != OpenStatus::Ok) return false;
        if (t.attach_index((*folder / (file + ".CDX")).string(), index_key) != IndexStatus::Ok) return false;
        t.set_order(1);
        return t.seek(key);
    }
    static fs::path* folder;
    static ShippedResult* result;
};
fs::path* ShippedTables::folder = nullptr;
ShippedResult* ShippedTables::result = nullptr;

}  // namespace

TEST_F(ShippedTables, EveryCsvBecomesATableWithAllItsRows) {
    EXPECT_TRUE(result->errors.empty()) << (result->errors.empty() ? "" : result->errors.front());
    for (const EmbeddedFile& f : embedded_data_files()) {
        const std::string name = base_name(std::string(f.name));
        Table t;
        ASSERT_EQ(t.open((*folder / (name + ".DBF")).string(), OpenMode::Shared), OpenStatus::Ok) << name;
        EXPECT_EQ(t.record_count(), parse_csv(f.content).size() - 1) << name;
    }
    // A second run leaves the tables as they are.
    const ShippedResult again = install_shipped_tables(folder->string(), sources());
    EXPECT_TRUE(again.created.empty());
    EXPECT_TRUE(again.errors.empty());
}

TEST_F(ShippedTables, FactsThatCatchAWrongOrShiftedTable) {
    Table t;
    ASSERT_TRUE(seek(t, "DESPESA", Value(10), "CODDES"));
    EXPECT_EQ(trim(cp850_to_utf8(t.get("DESCRICAO").text())), "Médicos no Brasil");
    t.close();
    ASSERT_TRUE(seek(t, "CODBENS", Value(11), "CODBEM"));
    EXPECT_EQ(trim(t.get("DESCRICAO").text()), "Apartamento");
    t.close();
    ASSERT_TRUE(seek(t, "CODNATUR", Value(std::string("61")), "CODAT"));
    EXPECT_EQ(trim(t.get("DESCRAT").text()), "Aposentado ou pensionista");
    t.close();
    ASSERT_TRUE(seek(t, "TABPAIS", Value(std::string("105")), "CODPAIS"));
    EXPECT_EQ(trim(t.get("NOMPAIS").text()), "BRASIL");
    t.close();
    ASSERT_TRUE(seek(t, "BANCOS", Value(std::string("341")), "NUMBAN"));
    EXPECT_NE(UPPER(t.get("NOMEBAN").text()).find("ITA"), std::string::npos);
    t.close();
    ASSERT_TRUE(seek(t, "CODEPEN", Value(11), "CODDEP"));
    t.close();

    // SELIC of 2020 and 2021, percent per month.
    const double y2020[] = {0.38, 0.29, 0.34, 0.28, 0.24, 0.21, 0.19, 0.16, 0.16, 0.16, 0.15, 0.16};
    const double y2021[] = {0.15, 0.13, 0.20, 0.21, 0.27, 0.31, 0.36, 0.43, 0.44, 0.49, 0.59, 0.77};
    for (int m = 1; m <= 12; ++m) {
        for (int y : {2020, 2021}) {
            const std::string key = std::to_string(y) + pad_left(std::to_string(m), 2, '0');
            ASSERT_TRUE(seek(t, "UFIRM", Value(key), "ANOMES")) << key;
            EXPECT_DOUBLE_EQ(t.get("TJM").number(), (y == 2020 ? y2020 : y2021)[m - 1]) << key;
            t.close();
        }
    }
}

TEST_F(ShippedTables, MunicipalitiesHaveUniqueCodesAndSaoPauloIs7107) {
    Table t;
    ASSERT_EQ(t.open((*folder / "TABMUNI.DBF").string(), OpenMode::Shared), OpenStatus::Ok);
    std::set<std::string> codes;
    std::map<std::string, std::string> by_name;
    std::size_t rows = 0;
    for (t.go_top(); !t.eof(); t.skip()) {
        ++rows;
        const std::string code = t.get("NROMUNI").text();
        EXPECT_TRUE(codes.insert(code).second) << "repeated code " << code;
        by_name[UPPER(trim(t.get("NOMEMUNI").text())) + "/" + t.get("UNIFED").text()] = code;
    }
    EXPECT_EQ(rows, 5570u);
    EXPECT_EQ(by_name[cp("SÃO PAULO/SP")], "7107");
    EXPECT_EQ(by_name["RIO DE JANEIRO/RJ"], "6001");
}

TEST_F(ShippedTables, IndependentReaderSeesTheSameRows) {
    const std::string script =
        python() + " -c \"import dbfread,sys; t=dbfread.DBF(sys.argv[1], encoding='cp850'); "
        "r=[x for x in t if x['CODBEM']==11]; print(len(t), r[0]['DESCRICAO'])\" " +
        (*folder / "CODBENS.DBF").string() + " 2>/dev/null";
    if (!have_dbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(script.c_str(), "r"), pclose);
    char buf[256] = {0};
    ASSERT_TRUE(p && fgets(buf, sizeof buf, p.get()));
    Table t;
    ASSERT_EQ(t.open((*folder / "CODBENS.DBF").string(), OpenMode::Shared), OpenStatus::Ok);
    EXPECT_EQ(std::string(buf), std::to_string(t.record_count()) + " Apartamento\n");
}

TEST(ShippedCsv, BadInputIsRefusedWithAReason) {
    const TableDef* despesa = find_table(49);
    ASSERT_NE(despesa, nullptr);
    const fs::path dir = fs::path(testing::TempDir()) / ("shipped_bad_" + std::to_string(getpid()));
    fs::create_directories(dir);
    struct Case { const char* csv; const char* reason; };
    const Case cases[] = {
        {"CODDES,NADA\n1,x\n", "coluna desconhecida"},
        {"CODDES,DESCRICAO\nabc,x\n", "número inválido"},
        {"CODDES,DESCRICAO\n1,\xE2\x82\xAC\n", "página 850"},
        {"CODDES,DESCRICAO\n123,x\n", "CODDES"},
        {"CODDES,DESCRICAO\n1,\"aberto\n", "aspas"},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string error = build_table_from_csv(*despesa, c.csv, (dir / ("T" + std::to_string(i++))).string());
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.csv << " -> " << error;
    }
    fs::remove_all(dir);
}
