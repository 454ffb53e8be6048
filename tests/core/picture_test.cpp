#include <gtest/gtest.h>

#include "core/cp850.h"
#include "core/picture.h"

using namespace tarvo;

TEST(Picture, ParsesFunctionsAndTemplate) {
    Picture p = Picture::parse("@Ez 999,999,999.99");
    EXPECT_TRUE(p.european);
    EXPECT_TRUE(p.zero_blank);
    EXPECT_EQ(p.tmpl, "999,999,999.99");
    EXPECT_EQ(p.template_decimals(), 2);

    Picture joined = Picture::parse("@Z999.99");  // no blank between function and template
    EXPECT_TRUE(joined.zero_blank);
    EXPECT_EQ(joined.tmpl, "999.99");

    Picture s = Picture::parse("@S30!");
    EXPECT_EQ(s.scroll_width, 30);
    EXPECT_TRUE(s.upper);

    Picture plain = Picture::parse("99/99");
    EXPECT_EQ(plain.functions, "");
    EXPECT_EQ(plain.tmpl, "99/99");
}

TEST(Picture, NumbersInBrazilianForm) {
    struct Case { double v; const char* pic; const char* out; };
    const Case cases[] = {
        {1234567.891, "@E 999,999,999.99", "  1.234.567,89"},
        {0, "@E 999,999,999.99", "          0,00"},
        {0, "@Ez 999,999,999.99", "              "},
        {0, "@Z999.99", "      "},
        {-1234.5, "@E 999,999.99", " -1.234,50"},
        {123456789012.0, "@E 999,999,999.99", "**************"},
        {12.5, "999.99", " 12.50"},
        {0.5, ".99", ".50"},
        {1000, "@E 9,999", "1.000"},
        {-5, "@( 999", " (5)"},
        {42, "@B 99999", "42   "},
        {999.995, "999.99", "******"},
        {-999, "999", "***"},
        {1234.5, "@E", "      1234,50"},
    };
    for (const auto& c : cases) EXPECT_EQ(transform(Value(c.v), c.pic), c.out) << c.pic << " " << c.v;
}

TEST(Picture, TextTemplates) {
    struct Case { const char* v; const char* pic; std::string out; };
    const Case cases[] = {
        {"11144477735", "@R 999.999.999-99", "111.444.777-35"},
        {"11222333000181", "@R 99.999.999/9999-99", "11.222.333/0001-81"},
        {"01310100", "@r 99999-999", "01310-100"},
        {"abc", "!!!", "ABC"},
        {"abcdef", "XX-XX", "ab-de"},  // without @R a literal takes the value's place
        {"joão da silva", "@!", cp("JOÃO DA SILVA")},
        {"a long name for scrolling", "@S10", "a long nam"},
        {"1114", "@R 999.999.999-99", "111.4  .   -  "},
    };
    for (const auto& c : cases) {
        std::string value = cp(c.v);
        EXPECT_EQ(transform(Value(value), c.pic), c.out) << c.pic;
    }
}

TEST(Picture, PhoneNumbersByTheirDigitCount) {
    struct Case { const char* stored; const char* shown; };
    const Case cases[] = {
        {"30781234", "3078-1234"},     // a land line
        {"912345678", "91234-5678"},   // a mobile
        {" 30781234", "3078-1234"},    // typed through "#9999-9999": a blank first
        {"", ""},
        {"1234567", "1234567"},        // neither: as stored
        {"3078-1234", "3078-1234"},
    };
    for (const Case& c : cases) EXPECT_EQ(phone_text(c.stored), c.shown) << c.stored;
}

TEST(Picture, DatesAndLogicals) {
    EXPECT_EQ(transform(Value(Date::from_dmy(5, 6, 2021)), "@D"), "05/06/2021");
    EXPECT_EQ(transform(Value(Date()), "@D"), "  /  /    ");
    EXPECT_EQ(transform(Value(true), "Y"), "Y");
    EXPECT_EQ(transform(Value(false), ""), "F");
    EXPECT_EQ(format_money(1903.98), "      1.903,98");
}

TEST(Picture, PlaceholderInput) {
    EXPECT_TRUE(placeholder_accepts('9', '5', ValueType::Text));
    EXPECT_FALSE(placeholder_accepts('9', 'a', ValueType::Text));
    EXPECT_FALSE(placeholder_accepts('9', '-', ValueType::Text));
    EXPECT_TRUE(placeholder_accepts('9', '-', ValueType::Number));
    EXPECT_TRUE(placeholder_accepts('#', ' ', ValueType::Text));
    EXPECT_TRUE(placeholder_accepts('!', 'x', ValueType::Text));
    EXPECT_FALSE(placeholder_accepts('A', '1', ValueType::Text));
    EXPECT_TRUE(placeholder_accepts('A', 0x87, ValueType::Text));  // ç
    // A yes/no field takes S (sim) and N, as its message asks, and Y; nothing else.
    for (unsigned char c : {'S', 's', 'N', 'n', 'Y', 'y'}) EXPECT_TRUE(placeholder_accepts('Y', c, ValueType::Logical)) << c;
    for (unsigned char c : {'X', '1', 'T'}) EXPECT_FALSE(placeholder_accepts('Y', c, ValueType::Logical)) << c;
}
