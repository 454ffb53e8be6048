#include <gtest/gtest.h>

#include <cstring>

#include "core/cp850.h"
#include "store/error.h"
#include "store/keyexpr.h"
#include "tests/store/store_fixture.h"

namespace tarvo::store::test {
namespace {

// One record of a layout holding every kind of field the catalogue's keys use.
class KeyExprTest : public ::testing::Test {
protected:
    KeyExprTest()
        : layout_({C("CPF", 11), C("ATV_BRASIL", 1), N("I7_0", 4), N("BEM_NRO", 2), N("RVAR_NRO", 2), C("DAY_TRADE", 1),
                   C("DIRETOR", 8), C("HORAG", 5), D("DATAG"), C("NOMEMUNI", 40), C("UNIFED", 2), N("VALOR", 12, 2),
                   L("ATIVO"), C("LONGO1", 200), C("LONGO2", 200)}) {
        rec_.assign(layout_.record_length(), ' ');
        set("CPF", "12345678901");
        set("ATV_BRASIL", "S");
        set("I7_0", "  37");
        set("BEM_NRO", " 3");
        set("RVAR_NRO", "12");
        set("DAY_TRADE", "N");
        set("DIRETOR", cp("são"));
        set("HORAG", "09:30");
        set("DATAG", "20210309");
        set("NOMEMUNI", cp("São Paulo"));
        set("UNIFED", "sp");
        set("VALOR", "   -12345.67");
        set("ATIVO", "T");
    }
    void set(const char* field, const std::string& raw) {
        const int i = layout_.find(field);
        std::memcpy(&rec_[layout_.offset(std::size_t(i))], raw.data(), raw.size());
    }
    std::string key(const char* text) {
        std::string out;
        KeyExpr::parse(text, layout_).evaluate(rec_.data(), out);
        return out;
    }

    DbfLayout layout_;
    std::string rec_;
};

TEST_F(KeyExprTest, CharacterKeysOfTheCatalogue) {
    struct Case {
        const char* expr;
        std::string key;
        const char* canonical;
    };
    const Case cases[] = {
        {"CPF", "12345678901", "CPF"},
        {"cpf+ATV_BRASIL", "12345678901S", "CPF+ATV_BRASIL"},
        {"CPF+str(I7_0,4)", "12345678901  37", "CPF+STR(I7_0,4,0)"},
        {"str(I7_0)", "  37", "STR(I7_0,4,0)"},      // without a width: the field's own
        {"STR(VALOR)", "   -12345.67", "STR(VALOR,12,2)"},
        {"STR(VALOR,12,2)", "   -12345.67", "STR(VALOR,12,2)"},
        {"STR ( VALOR , 8 )", "  -12346", "STR(VALOR,8,0)"},
        {"upper(DIRETOR)", cp("SÃO     "), "UPPER(DIRETOR)"},
        {"HORAG+DTOC(DATAG)", "09:3009/03/2021", "HORAG+DTOC(DATAG)"},
        {"STRZERO(BEM_NRO,2)+STRZERO(RVAR_NRO,2)+DAY_TRADE", "0312N", "STRZERO(BEM_NRO,2,0)+STRZERO(RVAR_NRO,2,0)+DAY_TRADE"},
        {"UPPER(NOMEMUNI+UNIFED)", cp("SÃO PAULO") + std::string(31, ' ') + "SP",
         "UPPER(NOMEMUNI+UNIFED)"},
        {"(CPF)+(UPPER(unifed))", "12345678901SP", "CPF+UPPER(UNIFED)"},
        {"ATIVO", "T", "ATIVO"},
    };
    for (const Case& c : cases) {
        const KeyExpr e = KeyExpr::parse(c.expr, layout_);
        EXPECT_FALSE(e.numeric()) << c.expr;
        EXPECT_EQ(e.length(), c.key.size()) << c.expr;
        EXPECT_EQ(key(c.expr), c.key) << c.expr;
        EXPECT_EQ(e.canonical(), c.canonical) << c.expr;
    }
    EXPECT_EQ(key("CPF+ATV_BRASIL+DTOS(DATAG)"), "12345678901S20210309");
    set("DATAG", "        ");
    EXPECT_EQ(key("CPF+DTOS(DATAG)"), "12345678901        ");
    EXPECT_EQ(key("DTOC(DATAG)"), "  /  /    ");
}

TEST_F(KeyExprTest, SingleNumberOrDateFieldsGiveNumericKeysThatSortBytewise) {
    const KeyExpr e = KeyExpr::parse("I7_0", layout_);
    EXPECT_TRUE(e.numeric());
    EXPECT_EQ(e.length(), 8u);
    EXPECT_EQ(decode_numeric_key(key("I7_0")), 37.0);
    EXPECT_EQ(decode_numeric_key(key("valor")), -12345.67);
    EXPECT_TRUE(KeyExpr::parse("DATAG", layout_).numeric());
    EXPECT_EQ(decode_numeric_key(key("DATAG")), double(Date::from_dmy(9, 3, 2021).day_number()));

    const double values[] = {-1e9, -12345.67, -1, -0.01, 0, 0.01, 1, 2, 37, 1e9};
    for (std::size_t i = 0; i + 1 < std::size(values); ++i) {
        EXPECT_LT(encode_numeric_key(values[i]), encode_numeric_key(values[i + 1])) << values[i];
        EXPECT_EQ(decode_numeric_key(encode_numeric_key(values[i])), values[i]);
    }
    EXPECT_EQ(encode_numeric_key(-0.0), encode_numeric_key(0.0));
    EXPECT_EQ(encode_numeric_key(1.0), std::string("\xBF\xF0\0\0\0\0\0\0", 8));
    EXPECT_EQ(e.seek_key(Value(37)), key("I7_0"));
}

TEST_F(KeyExprTest, LongKeysAreCutToTheFormatsLimit) {
    const KeyExpr e = KeyExpr::parse("LONGO1+LONGO2", layout_);
    EXPECT_EQ(e.length(), kMaxKeyLength);
    set("LONGO1", std::string(200, 'a'));
    set("LONGO2", std::string(200, 'b'));
    EXPECT_EQ(key("LONGO1+LONGO2"), std::string(200, 'a') + std::string(40, 'b'));
    EXPECT_EQ(e.seek_key(Value(std::string(300, 'x'))).size(), kMaxKeyLength);
}

TEST_F(KeyExprTest, ExpressionsOutsideTheSubsetAreRefusedWithTheReason) {
    const char* bad[] = {"",          "NOPE",          "CPF+",           "CPF+I7_0",         "UPPER(I7_0)",
                         "STR(CPF)",  "DTOS(CPF)",     "LEFT(CPF,3)",    "CPF)",             "(CPF",
                         "STR(I7_0,", "STR(I7_0,4,2,1)", "CPF-ATV_BRASIL", "STR(I7_0,1000)"};
    for (const char* text : bad) EXPECT_THROW(KeyExpr::parse(text, layout_), StoreError) << text;
    try {
        KeyExpr::parse("CPF+NOPE", layout_);
        FAIL();
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("no field NOPE"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tarvo::store::test
