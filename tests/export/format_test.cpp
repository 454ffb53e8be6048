// Value formatting of the filing program's documents.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/cp850.h"
#include "export/format.h"

namespace tarvo::exporter {
namespace {

TEST(Format, NumbersByMode) {
    struct Case {
        double value;
        int mode;
        const char* text;
    };
    const Case cases[] = {
        {1234.5, kMoney, "1.234,50"},        {0, kMoney, "0,00"},
        {-1234.5, kMoney, "-1.234,50"},      {999999999.99, kMoney, "999.999.999,99"},
        {0.004, kMoney, "0,00"},             {-0.004, kMoney, "0,00"},
        {1.005, kMoney, "1,01"},             {1234.5, kInt, "1.235"},
        {0, kInt, "0"},                      {-2.5, kInt, "-3"},
        {1234.5, kOneDecimal, "1.234,5"},    {1034.5, kOneDecimal, "1.034,5"},
        {12, kOneDecimal, "12,0"},           {0, kOneDecimal, "0"},
        {1234.5, kPlain, "1235"},            {0, kPlain, "0"},
        {0.075, kRate, "0,075000"},          {0, kRate, ""},
        {100, kPercent, "100,000000"},       {0, kPercent, ""},
        {1234.5, kMoneyOrEmpty, "1.234,50"}, {0, kMoneyOrEmpty, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(number_text(c.value, c.mode), c.text) << c.value << " mode " << c.mode;
    EXPECT_EQ(CONVNRO(5, kStart, kInt), "\"5\">");
    EXPECT_EQ(CONVNRO(5, kEnd), "\"5,00\"/>");
}

TEST(Format, ValuesBeyondTheirFormatAreRefused) {
    const std::pair<double, int> cases[] = {{1e9, kMoney}, {-1e9, kMoney}, {1e9, kInt},     {1e9, kPlain},
                                            {100, kRate},  {1000, kPercent}, {1e9, kOneDecimal},
                                            {std::numeric_limits<double>::quiet_NaN(), kMoney}};
    for (const auto& [value, mode] : cases) EXPECT_THROW(number_text(value, mode), ValueDoesNotFit) << value;
}

TEST(Format, TextsFoldedOrEscapedNeverBreakTheDocument) {
    // Folded: & becomes e, < and > become -, quotes and # blanks, accents plain letters.
    EXPECT_EQ(POEASPAS(cp("  São João & Filhos <Ltda> \"X\" #1  "), kOpen, 1), "\"Sao Joao e Filhos -Ltda-  X   1\"");
    // As stored: XML's own characters as entities, bytes outside printable ASCII as blanks.
    EXPECT_EQ(POEASPAS("A&B <c> \"d\" 'e'", kEnd, 0), "\"A&amp;B &lt;c&gt; &quot;d&quot; 'e'\"/>");
    EXPECT_EQ(POEASPAS("\x01" "ab\x87" "c\x7F\r\n", kOpen, 0), "\"ab c\"");
    // A byte the folding table leaves alone (CP850 0x86, a ring) is blanked too.
    EXPECT_EQ(POEASPAS("a\x86" "b", kOpen, 1), "\"a b\"");
    EXPECT_EQ(POEASPAS("", kOpen, 1), "\"\"");
    // Two digits below 10; the placeholder for an empty value.
    EXPECT_EQ(POEASPAS("7", kOpen, 2), "\"07\"");
    EXPECT_EQ(POEASPAS("11", kOpen, 2), "\"11\"");
    EXPECT_EQ(POEASPAS("  ", kOpen, 0, 1), "\"...\"");
    EXPECT_EQ(SEMPONTO("1.234/5-6 (x),\\"), "1 234 5-6  x   ");
}

TEST(Format, MasksReadTheDigits) {
    EXPECT_EQ(cpf_mask("11144477735"), "111.444.777-35");
    EXPECT_EQ(cpf_mask("111.444.777-35    "), "111.444.777-35");
    EXPECT_EQ(cpf_mask("           "), "   .   .   -  ");
    EXPECT_EQ(cnpj_mask("11222333000181"), "11.222.333/0001-81");
    EXPECT_EQ(cep_mask("01310-100"), "01310-100");
    EXPECT_EQ(cep_mask(""), "     -   ");
    EXPECT_EQ(date_text(Date()), "  /  /    ");
    EXPECT_EQ(date_time_text(Date::from_dmy(9, 3, 2021), 3661), "09/03/2021 01:01:01");
}

}  // namespace
}  // namespace tarvo::exporter
