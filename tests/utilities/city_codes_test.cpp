// The municipality codes of the assets filled over a data folder: found by name and state
// in either municipality table; unknown names, clients open elsewhere and assets without
// municipality or state keep their code.
#include "core/cp850.h"
#include "core/numbers.h"
#include "tests/utilities/utilities_fixture.h"
#include "utilities/city_codes.h"

namespace tarvo::utilities::test {
namespace {

struct Asset {
    const char* cpf;
    const char* city;
    const char* uf;
    const char* code_before;
    const char* code_after;
};

class CityCodes : public UtilitiesTest {
protected:
    void SetUp() override {
        UtilitiesTest::SetUp();
        municipalities(64, {{"7107", cp("São Paulo"), "SP"}, {"6001", "Rio de Janeiro", "RJ"}});
        municipalities(94, {{"7107", "SAO PAULO", "SP"}, {"6001", "RIO DE JANEIRO", "RJ"}, {"4123", "CAMPINAS", "SP"}});
        add(9, {{"CPF", Value(std::string(kFree))}});
        add(9, {{"CPF", Value(std::string(kOther))}});
        add(9, {{"CPF", Value(std::string(kOpen))}, {"NUSUAT", Value("07")}});
    }
    void add_assets(const std::vector<Asset>& assets) {
        int line = 0;
        for (const Asset& a : assets)
            add(4, {{"CPF", Value(std::string(a.cpf))}, {"I7_0", Value(line += 10)}, {"I7_1", Value(line / 10)},
                    {"MUNICIMO", Value(cp(a.city))}, {"UFIMO", Value(std::string(a.uf))},
                    {"CODMIMO", Value(std::string(a.code_before))}});
    }
    static constexpr const char* kFree = "11144477735";
    static constexpr const char* kOther = "22233344405";
    static constexpr const char* kOpen = "33344455560";
};

TEST_F(CityCodes, FillsFoundNamesAndLeavesTheRestAlone) {
    const std::vector<Asset> assets = {
        {kFree, "SAO PAULO", "SP", "", "7107"},          // second table
        {kFree, "São Paulo", "sp", "0001", "7107"},      // first table, any case; a wrong code replaced
        {kFree, "  rio de janeiro ", "RJ", "", "6001"},
        {kFree, "ATLANTIDA", "SP", "9999", "9999"},      // unknown: kept, named
        {kFree, "CAMPINAS", "", "", ""},                 // no state
        {kFree, "", "SP", "5555", "5555"},               // no municipality
        {kOther, "CAMPINAS", "SP", "", "4123"},
        {kOpen, "CAMPINAS", "SP", "", ""},               // open on terminal 07: not changed
    };
    add_assets(assets);
    const CityCodeResult r = fill_city_codes(access, op);
    ASSERT_TRUE(r.opened);
    EXPECT_FALSE(r.stopped);
    const std::vector<std::string> codes = column(4, "CODMIMO");
    ASSERT_EQ(codes.size(), assets.size());
    for (std::size_t i = 0; i < assets.size(); ++i) EXPECT_EQ(codes[i], assets[i].code_after) << "asset " << i;
    EXPECT_EQ(r.items, 4);
    EXPECT_EQ(r.declarations, 2);
    EXPECT_EQ(r.unknown, std::vector<std::string>{"CPF 11144477735 item 4: ATLANTIDA/SP"});
    EXPECT_EQ(r.clients.at(kFree).items, 3);
    EXPECT_EQ(r.clients.at(kFree).unknown, 1);
    EXPECT_EQ(r.clients.at(kOther).items, 1);
    EXPECT_NE(r.clients.at(kOpen).skipped.find("terminal 07"), std::string::npos);
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_NE(r.skipped[0].find(kOpen), std::string::npos);
    const auto messages = op.texts(ScriptedOperator::Kind::Message);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], cp("Preenchida códigos em    4 itens\nEm    2 declarações"));
    EXPECT_NE(messages[1].find("ATLANTIDA/SP"), std::string::npos) << messages[1];
    EXPECT_NE(messages[2].find("terminal 07"), std::string::npos) << messages[2];
}

TEST_F(CityCodes, OnlyTheNamedClients) {
    add_assets({{kFree, "SAO PAULO", "SP", "", ""}, {kOther, "CAMPINAS", "SP", "", "4123"},
                {kFree, "CAMPINAS", "SP", "", ""}});
    const CityCodeResult r = fill_city_codes(access, op, {kOther});
    EXPECT_EQ(column(4, "CODMIMO"), (std::vector<std::string>{"", "4123", ""}));
    EXPECT_EQ(r.items, 1);
    EXPECT_EQ(r.declarations, 1);
}

// A record another terminal holds stops the pass with the message; what came before it
// stays filled.
TEST_F(CityCodes, ARecordHeldElsewhereStopsThePass) {
    add_assets({{kFree, "SAO PAULO", "SP", "", "7107"}, {kOther, "CAMPINAS", "SP", "", ""}});
    store::Access other(op);
    other.settings = access.settings;
    ASSERT_TRUE(other.ABERTURA(4));
    store::Table& t = other.area(4);
    t.set_order(0);
    t.go_to(2);
    ASSERT_TRUE(t.lock_record());
    const CityCodeResult r = fill_city_codes(access, op);
    t.unlock();
    other.close(4);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(column(4, "CODMIMO"), (std::vector<std::string>{"7107", ""}));
    EXPECT_TRUE(op.saw(cp("sendo usado no momento!")));
}

TEST_F(CityCodes, ADamagedMunicipalityTableIsNamedAndTheShippedOneOfferedBack) {
    struct Case {
        const char* name;
        int table;
        std::vector<std::vector<std::string>> rows;  // the table written again with these rows
        const char* why;
    };
    const Case cases[] = {
        {"no municipality", 64, {}, "TABMUNI.DBF"},
        {"codes of garbage", 94, {{"7107", "SAO PAULO", "SP"}, {"\x01\x02", "CAMPINAS", "SP"}}, "TAB_MUNI.DBF"},
        {"no state", 64, {{"7107", cp("São Paulo"), ""}}, "TABMUNI.DBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The client's asset without its code, in a fresh assets table.
        const std::string assets = access.path_of(*store::find_table(4));
        std::error_code ec;
        for (const char* ext : {".DBF", ".CDX"}) std::filesystem::remove(store::find_file(assets + ext), ec);
        add_assets({{kFree, "CAMPINAS", "SP", "", ""}});
        for (int n : {64, 94}) std::filesystem::remove(store::find_file(access.path_of(*store::find_table(n)) + ".DBF"), ec);
        municipalities(64, {{"7107", cp("São Paulo"), "SP"}});
        municipalities(94, {{"7107", "SAO PAULO", "SP"}});
        std::filesystem::remove(store::find_file(access.path_of(*store::find_table(c.table)) + ".DBF"), ec);
        municipalities(c.table, c.rows);
        const std::vector<std::string> before = column(4, "CODMIMO");
        // Not reinstalled: nothing is filled or reported as not found; the table is named with
        // how to put the shipped one back.
        op.answer("N");
        CityCodeResult r = fill_city_codes(access, op);
        EXPECT_FALSE(r.opened);
        EXPECT_TRUE(r.unknown.empty());
        EXPECT_EQ(column(4, "CODMIMO"), before);
        const auto errors = op.texts(ScriptedOperator::Kind::Error);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(std::string(c.why) + cp(" está danificada")), std::string::npos) << errors.back();
        EXPECT_NE(errors.back().find(cp("apague ") + c.why), std::string::npos) << errors.back();
        // Reinstalled: the shipped table (every municipality) takes its place and the pass runs.
        op.answer("S");
        r = fill_city_codes(access, op);
        EXPECT_TRUE(r.opened);
        EXPECT_EQ(column(4, "CODMIMO"), std::vector<std::string>{"6291"});
        EXPECT_EQ(column(c.table, "NROMUNI").size(), 5570u);
    }
}

}  // namespace
}  // namespace tarvo::utilities::test
