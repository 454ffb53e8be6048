#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/cp850.h"
#include "core/text.h"
#include "core/csv.h"

using namespace tarvo;

TEST(Cp850, AllBytesRoundTripThroughUtf8) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(char(i));
    const std::string utf8 = cp850_to_utf8(all);
    const Cp850Conversion back = utf8_to_cp850(utf8);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.text, all);
}

namespace {

// What a Python program writes to standard output (an independent reference); empty when
// python3 cannot be run.
std::string python_output(const char* program) {
    const std::string command = std::string("python3 -c \"") + program + "\"";
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    std::string out;
    if (!p) return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
}

}  // namespace

TEST(Cp850, MatchesPythonCodecForEveryHighByte) {
    const std::string ref =
        python_output("import sys; sys.stdout.buffer.write(bytes(range(128,256)).decode('cp850').encode('utf-8'))");
    if (ref.empty()) GTEST_SKIP() << "python3 not available";
    std::string high;
    for (int i = 128; i < 256; ++i) high.push_back(char(i));
    EXPECT_EQ(cp850_to_utf8(high), ref);
}

TEST(Cp850, Windows1252MatchesPythonCodecsForEveryByte) {
    // Python decodes 1252 and encodes 850, '?' for what either lacks.
    const std::string ref = python_output(
        "import sys; sys.stdout.buffer.write(bytes(range(256)).decode('cp1252', 'replace').encode('cp850', 'replace'))");
    if (ref.size() != 256) GTEST_SKIP() << "python3 not available";
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(char(i));
    EXPECT_EQ(cp1252_to_cp850(all), ref);
    EXPECT_EQ(cp1252_to_cp850("S\xE3o Jos\xE9 \x96 Cear\xE1"), cp("São José ? Ceará"));
}

TEST(Cp850, UnconvertibleCharacterIsReportedNotDropped) {
    const Cp850Conversion r = utf8_to_cp850("Pre\xC3\xA7o \xE2\x82\xAC 10");  // "Preço € 10"
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.bad_char, char32_t(0x20AC));
    EXPECT_EQ(r.first_bad, 7u);
    EXPECT_EQ(r.bad_count, 1u);
    EXPECT_EQ(r.text, "Pre\x87o ? 10");

    const Cp850Conversion invalid = utf8_to_cp850("a\xC3(b");
    EXPECT_FALSE(invalid.ok);
    EXPECT_EQ(invalid.first_bad, 1u);
    EXPECT_THROW(cp("\xE2\x82\xAC"), std::invalid_argument);
    EXPECT_EQ(cp("São João"), "S\xC6o Jo\xC6o");
}

TEST(Cp850, Utf8BytesLeftInACp850TextAreFound) {
    struct Case {
        const char* name;
        std::string cp850;
        std::size_t at;
    };
    const std::size_t none = std::string_view::npos;
    const Case cases[] = {
        {"an accented letter not converted", "o " + std::string("\xC3\xBAltimo"), 2},
        {"a capital not converted", std::string("ATEN\xC3\x87\xC3\x83O"), 4},
        {"a dash not converted", std::string("a \xE2\x80\x93 b"), 2},
        {"a box line not converted", std::string("\xE2\x94\x80"), 0},
        {"converted texts", cp("último ATENÇÃO à vista, pôr"), none},
        {"frames and shades", cp("┌──┐│├─┤└──┘░▒▓█═╗"), none},
        {"a lead byte at the end", std::string("a\xC3"), none},
        {"ASCII", "Terminal 07", none},
    };
    for (const Case& c : cases) EXPECT_EQ(find_utf8_sequence(c.cp850), c.at) << c.name;
}

TEST(Text, UpperAndLowerFollowPortugueseAccents) {
    EXPECT_EQ(UPPER(cp("ação é ótima, maçã, pôr, ü, ñ, abc")), cp("AÇÃO É ÓTIMA, MAÇÃ, PÔR, Ü, Ñ, ABC"));
    EXPECT_EQ(LOWER(cp("JOÃO ÁGUA ÍNDIO")), cp("joão água índio"));
    EXPECT_EQ(UPPER("\xD5"), "\xD5");  // dotless i stays: the code page has no pair for it
}

TEST(Text, ConvcarFoldsExactlyTheTabledBytes) {
    struct Case { std::string in, out; };
    const Case cases[] = {
        {cp("Ação & Companhia"), "Acao e Companhia"},
        {cp("JOSÉ D'ÁVILA \"Zé\" #1"), "JOSE D AVILA  Ze   1"},
        {"<a_b>", "-a-b-"},
        {"", " "},
        {"   ", " "},
        {"texto   ", "texto"},
        {"\xE3\xE7\xE1", "aca"},  // Windows 1252 forms of ã ç á
        {cp("º ª ²³ £"), "o A 23 L"},
        {"\x7F", "E"},
        {cp("│─┘"), "   "},
    };
    for (const auto& c : cases) EXPECT_EQ(CONVCAR(c.in), c.out) << c.in;
    // Bytes outside the table pass unchanged.
    for (int b : {0x8D, 0x8F, 0x91, 0x92, 0x98, 0x9B, 0x9E, 0x9F, 0xC9})
        EXPECT_EQ(CONVCAR(std::string(1, char(b))) == std::string(1, char(b)), b != 0xC9) << b;
}

TEST(Text, MatcarHoldsTheTableInOrder) {
    const auto& m = MATCAR();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.front().first, 0x83);
    EXPECT_EQ(m.front().second, 'a');
    EXPECT_EQ(m.back().first, 0xFF);
    EXPECT_EQ(m.back().second, ' ');
    EXPECT_EQ(m.size(), 8u + 8 + 2 + 1 + 7 + 7 + 5 + 5 + 8 + 5 + 6 + 3 + 1 + 1 + 1 + 3 + 56);
}

TEST(Text, TrazMesGivesNineCharacterNames) {
    EXPECT_EQ(TRAZ_MES(1), "Janeiro  ");
    EXPECT_EQ(TRAZ_MES(3), "Marco    ");
    EXPECT_EQ(TRAZ_MES(12), "Dezembro ");
    EXPECT_EQ(TRAZ_MES(0), "         ");
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(TRAZ_MES(m).size(), 9u);
}

TEST(Text, PaddingAndSubstr) {
    EXPECT_EQ(pad_right("abc", 5), "abc  ");
    EXPECT_EQ(pad_right("abcdef", 3), "abc");
    EXPECT_EQ(pad_left("7", 2, '0'), "07");
    EXPECT_EQ(pad_center("ab", 6), "  ab  ");
    EXPECT_EQ(substr("abcdef", 2, 3), "bcd");
    EXPECT_EQ(substr("abc", 5), "");
    EXPECT_EQ(trim("  a b  "), "a b");
}

TEST(Csv, QuotedFieldsAndLineEnds) {
    bool ok = false;
    const auto rows = parse_csv("a,b,c\r\n1,\"x, \"\"y\"\"\",\"linha\r\nnova\"\n,,\n\n", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "x, \"y\"", "linha\r\nnova"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"", "", ""}));
    parse_csv("a,\"b", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(parse_csv("x").size(), 1u);
}
