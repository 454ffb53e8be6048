#include <gtest/gtest.h>

#include "ui/colors.h"

using namespace tarvo;

TEST(Colors, AttributeToString) {
    struct Case { int attr; const char* text; };
    const Case cases[] = {{112, "N/W"}, {79, "W+/R"}, {30, "GR+/B"}, {31, "W+/B"}, {63, "W+/BG"},
                          {7, "W/N"}, {0, "N/N"}, {0xF0, "N/W+"}, {28, "R+/B"}, {15, "W+/N"}};
    for (const auto& c : cases) EXPECT_EQ(ACHACOR(c.attr), c.text) << c.attr;
}

TEST(Colors, StringToAttribute) {
    struct Case { const char* text; int attr; };
    const Case cases[] = {
        {"N/W", 0x70},   {"W+/R", 79},       {"GR+/B", 30},   {"W+/BG", 63},  {"N/W*", 0xF0},
        {"W*/B", 0x97},  {"W/R+", 0xC7},     {"GR+", 0x0E},   {"BG", 0x03},   {"n/w", 0x70},
        {"R/W*", 0xF4},  {"W+/B,N/W", 31},   {" W / B ", 0x17}, {"RB/N", 5},  {"I", 0x70},
    };
    for (const auto& c : cases) EXPECT_EQ(color_attr(c.text, 0xEE), c.attr) << c.text;
    for (int a = 0; a < 256; ++a) EXPECT_EQ(color_attr(ACHACOR(a)), a) << a;  // round trip
    EXPECT_FALSE(parse_color("Q/W"));
    EXPECT_FALSE(parse_color(""));
    EXPECT_EQ(color_attr("nonsense", 0x42), 0x42);
    EXPECT_EQ(color_list_item("N/W,W+/B,R/W", 1), "W+/B");
    EXPECT_EQ(color_list_item("N/W", 3), "");
}
