#include "fixture.h"

#include "core/cp850.h"
#include "ui/colors.h"
#include "ui/windows.h"

using namespace tarvo;

namespace {

const std::string kShade = cp("░");

bool same_screen(const Screen& a, const Screen& b) {
    for (int r = 0; r < Screen::kRows; ++r)
        for (int c = 0; c < Screen::kCols; ++c)
            if (!(a.at(r, c) == b.at(r, c))) return false;
    return true;
}

}  // namespace

TEST_F(UiTest, EscrjanWrapsAtTheRightLimitToTheLeftColumn) {
    DEFINEJAN(ui, 3, 30, 31, 63, 5, 10, 7, 19, 0);
    ESCRJAN(ui, 3, "ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(cells(5, 9, 12), " ABCDEFGHIJ ");
    EXPECT_EQ(cells(6, 10, 10), "KLMNOPQRST");
    EXPECT_EQ(cells(7, 10, 6), "UVWXY ");
    EXPECT_EQ(ui.screen.at(5, 10).attr, 30);
    EXPECT_EQ(ui.windows.find(3)->text, "ABCDEFGHIJKLMNOPQRSTUVWXY");

    // A framed window stops two columns before its right column.
    DEFINEJAN(ui, 4, 30, 31, 63, 10, 10, 12, 21, 2);
    ESCRJAN(ui, 4, "ABCDEFGHIJKL");
    EXPECT_EQ(cells(10, 10, 10), "ABCDEFGHIJ");
    EXPECT_EQ(cells(11, 10, 2), "KL");
}

TEST_F(UiTest, EscrjanColourAndRunLengthCodes) {
    DEFINEJAN(ui, 3, 30, 31, 63, 2, 0, 2, 40, 0);
    ESCRJAN(ui, 3, std::string("a\x02") + "b\x03" + "c\x01" + "d" + "\x04\x05-" + "e");
    EXPECT_EQ(cells(2, 0, 10), "abcd-----e");
    EXPECT_EQ(ui.screen.at(2, 0).attr, 30);
    EXPECT_EQ(ui.screen.at(2, 1).attr, 31);
    EXPECT_EQ(ui.screen.at(2, 2).attr, 63);
    EXPECT_EQ(ui.screen.at(2, 3).attr, 30);
    EXPECT_EQ(ui.windows.find(3)->text, "abcd-----e");

    // Window 0 is the bottom line, in fixed colours; the configured colours stay.
    ui.state.COR_1_CLI = "W/N";
    ESCRJAN(ui, 0, "\x01x\x02y");
    EXPECT_EQ(cells(24, 0, 2), "xy");
    EXPECT_EQ(ui.screen.at(24, 0).attr, color_attr("GR+/B"));
    EXPECT_EQ(ui.screen.at(24, 1).attr, color_attr("W+/B"));
    EXPECT_EQ(ui.state.COR_1_CLI, "W/N");
    EXPECT_EQ(ui.state.COR_2_CLI, "W+/B");
}

TEST_F(UiTest, ShadowWindowRowsAndShadowRow) {
    const Screen before = ui.screen;
    DEFINEJAN(ui, 4, 30, 31, 63, 5, 10, 7, 21, 7);
    EXPECT_EQ(ui.windows.find(4)->bottom, 9);  // two rows more for the shadow
    ABREJAN(ui, 4);
    ESCRJAN(ui, 4, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    EXPECT_EQ(cells(5, 10, 12), "ABCDEFGHIJ  ");  // first row: no shade
    EXPECT_EQ(cells(6, 10, 12), "KLMNOPQRST" + cp("░░"));
    EXPECT_EQ(cells(7, 10, 12), "UVWXYZ1234" + cp("░░"));
    EXPECT_EQ(ui.screen.at(6, 20).attr, 63);
    // The shadow row under the text, one column to the right, up to the saved region.
    EXPECT_EQ(cells(8, 10, 1), " ");
    std::string shade_row;
    for (int i = 0; i < 12; ++i) shade_row += kShade;
    EXPECT_EQ(cells(8, 11, 12), shade_row);
    EXPECT_EQ(cells(8, 23, 1), " ");
    // Closing restores every cell written, shadow included.
    FECHAJAN(ui, 4);
    EXPECT_TRUE(same_screen(before, ui.screen));
}

TEST_F(UiTest, OpenCloseRestoresAndClosingAnUnopenedWindowChangesNothing) {
    ui.screen.write(3, 0, "under the window", 0x1F);
    const Screen before = ui.screen;
    DEFINEJAN(ui, 5, 30, 31, 63, 3, 2, 6, 30, 1);
    ABREJAN(ui, 5);
    EXPECT_EQ(cells(2, 1, 1), cp("┌"));  // frame type 1: box one cell up and left
    EXPECT_EQ(cells(6, 30, 1), cp("┘"));
    ESCRJAN(ui, 5, "hello");
    const Screen open = ui.screen;

    DEFINEJAN(ui, 6, 30, 31, 63, 10, 10, 12, 20, 2);
    FECHAJAN(ui, 6);  // defined, never opened
    FECHAJAN(ui, 9);  // never defined
    EXPECT_TRUE(same_screen(open, ui.screen));
    EXPECT_TRUE(ui.windows.is_open(5));

    FECHAJAN(ui, 5);
    EXPECT_TRUE(same_screen(before, ui.screen));
    EXPECT_FALSE(ui.windows.is_open(5));
}

TEST_F(UiTest, RedefjanRedfatrEscrlcolEscratr) {
    DEFINEJAN(ui, 3, 30, 31, 63, 2, 4, 5, 15, 0);
    ESCRJAN(ui, 3, "first line..second line.");
    REDEFJAN(ui, 3, 112, 112, 112, 2, 4, 5, 15, 0);  // replaces the entry, clears its text
    EXPECT_EQ(ui.windows.find(3)->text, "");
    EXPECT_EQ(ui.windows.windows.size(), 1u);
    REDFATR(ui, 3, 2, 79);
    EXPECT_EQ(ui.windows.find(3)->color2(), "W+/R");
    DEFINEJAN(ui, 10, 7, 7, 7, 0, 0, 0, 0, 0);
    REDFATR(ui, 0, 1, 30);  // 0 stands for window 10
    EXPECT_EQ(ui.windows.find(10)->attr1, 30);

    ESCRJAN(ui, 3, "abcdefghijkl" "mnopqrstuvwx");  // 12 per row
    ESCRLCOL(ui, 3, 2, 3, "XY");
    EXPECT_EQ(cells(3, 4, 12), "mnXYqrstuvwx");
    EXPECT_EQ(ui.screen.at(3, 6).attr, 112);  // colours kept
    ESCRATR(ui, 3, 2, 2, 79, 3);  // stored text from position 12 * 1 + 2
    EXPECT_EQ(cells(3, 5, 3), "nop");
    EXPECT_EQ(ui.screen.at(3, 5).attr, 79);
    EXPECT_EQ(ui.screen.at(3, 8).attr, 112);
}

TEST_F(UiTest, MoveWindowStaysOnTheScreen) {
    DEFINEJAN(ui, 3, 30, 31, 63, 0, 0, 1, 9, 0);
    ABREJAN(ui, 3);
    ESCRJAN(ui, 3, "moving");
    MOVEVER(ui, 3, 129);  // already at the top
    MOVEHOR(ui, 3, 129);  // already at the left
    EXPECT_EQ(ui.windows.find(3)->top, 0);
    EXPECT_EQ(ui.windows.find(3)->left, 0);
    MOVEVER(ui, 3, 0);
    MOVEHOR(ui, 3, 0);
    EXPECT_EQ(cells(1, 1, 6), "moving");
    EXPECT_EQ(cells(0, 0, 6), "      ");
    for (int i = 0; i < 100; ++i) MOVEVER(ui, 3, 0), MOVEHOR(ui, 3, 0);
    EXPECT_EQ(ui.windows.find(3)->bottom, 24);
    EXPECT_EQ(ui.windows.find(3)->right, 79);
    EXPECT_EQ(cells(23, 70, 6), "moving");
    FECHAJAN(ui, 3);
    EXPECT_EQ(cells(23, 70, 6), "      ");
}
