// The print file writer, the trailing eject, the layout of a print file as it comes out on
// paper (viewer and PDF) and the PDF rendering read back with pdftotext.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/myrun.h"
#include "reports/pdf_render.h"
#include "reports/print_file.h"
#include "reports/print_layout.h"
#include "reports/print_run.h"
#include "reports/viewer.h"
#include "tests/support/pdf_words.h"

namespace tarvo::reports {
namespace {

namespace fs = std::filesystem;

struct Write {
    int row, col;
    std::string text;  // "\f" alone: an explicit eject
};

struct WriterCase {
    const char* name;
    std::vector<Write> writes;
    std::string expected;
};

TEST(PrintFile, PositioningBecomesCharacters) {
    const std::vector<WriterCase> cases = {
        {"row down", {{0, 0, "A"}, {2, 3, "B"}}, "A\r\n\r\n   B"},
        {"same row further right", {{1, 2, "AB"}, {1, 6, "C"}}, "\r\n  AB  C"},
        {"same row, column left", {{0, 5, "XY"}, {0, 2, "Z"}}, "     XY\r  Z"},
        {"row above starts a new sheet", {{3, 0, "A"}, {1, 1, "B"}}, "\r\n\r\n\r\nA\x0C\x0D\r\n B"},
        {"same row at the current column", {{0, 0, "AB"}, {0, 2, "C"}}, "ABC"},
        {"condensed and normal take no room", {{0, 0, "\x0F" "AB"}, {0, 4, "\x12" "C"}}, "\x0F" "AB  \x12" "C"},
        {"explicit eject", {{2, 1, "A"}, {-1, 0, "\f"}, {0, 0, "B"}}, "\r\n\r\n A\x0C\x0D" "B"},
        {"eject then row 0 writes no second eject", {{0, 0, "A"}, {-1, 0, "\f"}, {0, 3, "B"}}, "A\x0C\x0D   B"},
    };
    for (const WriterCase& c : cases) {
        std::string out;
        PrintFile f;
        f.to_memory(&out);
        for (const Write& w : c.writes) {
            if (w.text == "\f") f.eject();
            else f.at(w.row, w.col, w.text);
        }
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(PrintFile, CreateFailsOnAFolderThatDoesNotExist) {
    PrintFile f;
    EXPECT_FALSE(f.create("/nonexistent-folder-of-tarvo/NAO-DOS.TXT"));
    EXPECT_FALSE(f.error().empty());
    EXPECT_FALSE(f.is_open());
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("rep_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string p = (dir / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

TEST_F(FileTest, TrailingEjectBecomesABlankAndNoEmptySheetComesOut) {
    const std::string p = write("NAO-DOS.TXT", "PAGINA 1\x0C\x0D" "PAGINA 2\x0C\x0D");
    ASSERT_TRUE(READSTREAM(p));
    EXPECT_EQ(read(p), "PAGINA 1\x0C\x0DPAGINA 2 \x0D");
    EXPECT_EQ(layout_print_file(read(p)).size(), 2u);
    // Even without the fix, an eject at the very end makes no empty sheet.
    EXPECT_EQ(layout_print_file("PAGINA 1\x0C\x0D").size(), 1u);
    EXPECT_FALSE(READSTREAM(write("VAZIO.TXT", "")));
    EXPECT_FALSE(READSTREAM((dir / "FALTA.TXT").string()));
}

TEST(PrintLayout, ControlsActWhereTheyStand) {
    // Text before a control stays; the switch applies from there on.
    const auto pages = layout_print_file("ANTES\x0F" "DEPOIS\r\nLINHA\x0C\x0F" "CONDENSADO\x12 NORMAL");
    ASSERT_EQ(pages.size(), 2u);
    const auto& first = pages[0].lines[0].runs;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].text, "ANTES");
    EXPECT_FALSE(first[0].condensed);
    EXPECT_EQ(first[1].text, "DEPOIS");
    EXPECT_TRUE(first[1].condensed);
    EXPECT_EQ(first[1].x, 5 * kNormalWidth);
    EXPECT_EQ(pages[0].lines[1].cells(), "LINHA");
    const auto& second = pages[1].lines[0].runs;
    ASSERT_EQ(second.size(), 2u);
    EXPECT_TRUE(second[0].condensed);
    EXPECT_EQ(second[0].text, "CONDENSADO");
    EXPECT_EQ(second[1].x, 10 * kCondensedWidth);
    // A carriage return goes back to the left edge: later text over blanks wins.
    EXPECT_EQ(layout_print_file("AB   E\r  C").front().lines[0].cells(), "ABC  E");
}

TEST(PrintLayout, AFormFeedRightAfterAnAutomaticBreakMakesNoEmptySheet) {
    std::string bytes;
    for (int i = 1; i <= 4; ++i) bytes += "L" + std::to_string(i) + "\r\n";
    bytes += "\x0C\x0D" "L5";
    // Four lines fill a sheet of four: the form feed that follows changes nothing more.
    const auto pages = layout_print_file(bytes, 4);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].lines[0].cells(), "L5");
    // Two form feeds in a row on a sheet not broken automatically: a blank sheet is wanted.
    EXPECT_EQ(layout_print_file("A\x0C\x0C" "B").size(), 3u);
}

TEST(Viewer, ShowsSheetsWithAMarkBetween) {
    const auto lines = viewer_lines("UM\r\n\x0F" "DOIS\x0C\x0D" "TRES");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "UM");
    EXPECT_EQ(lines[1], "DOIS");
    EXPECT_NE(lines[2].find("1"), std::string::npos);
    EXPECT_EQ(lines[3], "TRES");
}

TEST_F(FileTest, PdfOfACondensedPrintFileHasItsSheetsAndLines) {
    // Two sheets of condensed text of 120 columns, as a page routine writes them.
    std::string bytes;
    PrintFile f;
    f.to_memory(&bytes);
    std::vector<std::vector<std::string>> expected(2);
    for (int sheet = 0; sheet < 2; ++sheet) {
        for (int row = 0; row < 30; ++row) {
            const std::string left = "FOLHA " + std::to_string(sheet + 1) + " LINHA " + std::to_string(row + 1);
            const std::string right = "VALOR " + std::to_string((row + 1) * 1000 + sheet);
            f.at(row, 0, row == 0 ? "\x0F" + left : left);
            f.at(row, 100, right);
            std::string line = left;
            line.resize(100, ' ');
            expected[std::size_t(sheet)].push_back(line + right);
        }
    }
    const std::string pdf = (dir / "Decla.pdf").string();
    std::string error;
    ASSERT_TRUE(render_pdf(bytes, pdf, "Decla-21-11144477735", &error)) << error;
    // The text of each sheet as pdftotext extracts it, blank lines left out.
    const auto extract = [&](std::vector<std::string> options) {
        const std::string text_path = (dir / "Decla.txt").string();
        RunOptions run;
        run.argv = {"pdftotext"};
        run.argv.insert(run.argv.end(), options.begin(), options.end());
        run.argv.push_back(pdf);
        run.argv.push_back(text_path);
        const RunResult result = run_program(run);
        std::vector<std::vector<std::string>> sheets;
        if (!result.started || result.exit_code != 0) return sheets;
        const std::string text = read(text_path);
        std::size_t start = 0;
        for (std::size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1) {
            std::vector<std::string> lines;
            std::istringstream in(text.substr(start, ff - start));
            for (std::string l; std::getline(in, l);) {
                while (!l.empty() && l.back() == ' ') l.pop_back();
                if (!l.empty()) lines.push_back(l);
            }
            sheets.push_back(lines);
        }
        return sheets;
    };
    const auto words = [](const std::string& line) {
        std::istringstream in(line);
        std::string out, w;
        while (in >> w) out += (out.empty() ? "" : " ") + w;
        return out;
    };
    const auto layout = extract({"-layout"});
    if (layout.empty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ASSERT_EQ(layout.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        ASSERT_EQ(layout[s].size(), expected[s].size());
        for (std::size_t i = 0; i < layout[s].size(); ++i)
            EXPECT_EQ(words(layout[s][i]), words(expected[s][i])) << "sheet " << s + 1 << " line " << i + 1;
    }
    // At the condensed pitch (72/17 points a character) every character is in its column:
    // the same lines after the left margin.
    const auto fixed = extract({"-fixed", "4.2353"});
    ASSERT_EQ(fixed.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        ASSERT_EQ(fixed[s].size(), expected[s].size());
        std::size_t margin = std::string::npos;
        for (const std::string& l : fixed[s]) margin = std::min(margin, l.find_first_not_of(' '));
        for (std::size_t i = 0; i < fixed[s].size(); ++i)
            EXPECT_EQ(fixed[s][i].substr(margin), expected[s][i]) << "sheet " << s + 1 << " line " << i + 1;
    }
    // The sheets are A4 (210 x 297 mm).
    EXPECT_NE(read(pdf).find("/MediaBox [ 0 0 595.276 841.89"), std::string::npos);
}

// Every print file's widest line is on the sheet: 80 columns of normal type (a DARF) and 132
// condensed (a declaration's separator) are set smaller to fit the margins, the same on
// every sheet; a file that fits keeps 10 characters per inch (7.2 points a character).
TEST_F(FileTest, EveryLineOfThePdfIsInsideTheMargins) {
    struct Case {
        const char* name;
        std::vector<Write> writes;
        bool fits;
    };
    const std::string ruler80 = "INICIO" + std::string(68, '-') + "FINAL!";
    const std::string ruler132 = "\x0F" "INICIO" + std::string(120, '.') + "FINAL!";
    const Case cases[] = {
        {"a slip of 80 columns", {{0, 0, "ABCDEFGHIJ"}, {1, 0, ruler80}}, false},
        {"a condensed line of 132 columns on the second sheet",
         {{0, 0, "ABCDEFGHIJ"}, {1, 0, "\f"}, {0, 0, ruler132}}, false},
        {"a page of 70 columns", {{0, 0, "ABCDEFGHIJ"}, {1, 67, "FIM"}}, true},
    };
    for (const Case& c : cases) {
        std::string bytes;
        PrintFile f;
        f.to_memory(&bytes);
        for (const Write& w : c.writes) {
            if (w.text == "\f") f.eject();
            else f.at(w.row, w.col, w.text);
        }
        const std::string pdf = (dir / "largura.pdf").string();
        std::string error;
        ASSERT_TRUE(render_pdf(bytes, pdf, "largura", &error)) << error;
        const test::PdfWords read = test::pdf_words(pdf);
        if (!read.read) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        ASSERT_NEAR(read.width, 595.276, 0.01) << c.name;
        double left = read.width, right = 0, letters = 0;
        for (const test::PdfWord& w : read.words) {
            left = std::min(left, w.x_min);
            right = std::max(right, w.x_max);
            if (w.text == "ABCDEFGHIJ") letters = w.x_max - w.x_min;
        }
        EXPECT_GE(left, kPdfMargin - 0.5) << c.name;
        EXPECT_LE(right, read.width - kPdfMargin + 0.5) << c.name;
        if (c.fits) {
            EXPECT_NEAR(letters, 72.0, 0.5) << c.name;
        } else {
            EXPECT_GT(right, read.width - kPdfMargin - 2) << c.name << ": the widest line fills the width";
            EXPECT_LT(letters, 72.0) << c.name;
        }
    }
}

}  // namespace
}  // namespace tarvo::reports
