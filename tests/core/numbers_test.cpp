#include <gtest/gtest.h>

#include <cmath>

#include "core/numbers.h"

using namespace tarvo;

TEST(Numbers, RoundIsHalfAwayFromZeroWithGuard) {
    struct Case { double in; int dec; double out; };
    const Case cases[] = {
        {2.5, 0, 3}, {-2.5, 0, -3}, {1.005, 2, 1.01}, {-1.005, 2, -1.01}, {2.675, 2, 2.68},
        {1234.5678, 2, 1234.57}, {0.125, 2, 0.13}, {1.0049, 2, 1.0}, {1250, -2, 1300},
        {-0.004, 2, 0.0}, {8123.0, 2, 8123.0}, {17067.675, 2, 17067.68},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ROUND(c.in, c.dec), c.out) << c.in << " " << c.dec;
    EXPECT_FALSE(std::signbit(ROUND(-0.004, 2)));
}

TEST(Numbers, StrAndStrzeroWidthsAndOverflow) {
    struct Case { double v; int w, d; const char* str; const char* strzero; };
    const Case cases[] = {
        {123, 10, 0, "       123", "0000000123"},
        {123.456, 8, 2, "  123.46", "00123.46"},
        {-5, 3, 0, " -5", "-05"},
        {1234, 3, 0, "***", "***"},
        {-0.001, 5, 2, " 0.00", "00.00"},
        {7, 2, 0, " 7", "07"},
        {0.5, 1, 0, "1", "1"},
        {99999.995, 8, 2, "********", "********"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(STR(c.v, c.w, c.d), c.str) << c.v;
        EXPECT_EQ(STRZERO(c.v, c.w, c.d), c.strzero) << c.v;
    }
    EXPECT_EQ(STR(42), "        42");
}

TEST(Numbers, DesprezaRoundsAtFourPlacesThenCuts) {
    struct Case { double in; double out; };
    const Case cases[] = {
        {1234.5678, 1234.56}, {0.009999, 0.01}, {0.00994, 0.0}, {-1234.5678, -1234.56},
        {100.0, 100.0}, {1e13 + 0.129, 1e13 + 0.12}, {3616.4999, 3616.49}, {0.1 + 0.2, 0.3},
        {5 * 0.07, 0.35}, {1e17, 1e17}, {50.005, 50.00}, {0.00275, 0.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(DESPREZA(c.in), c.out) << c.in;
    EXPECT_DOUBLE_EQ(DESPREZA(1234.5678, 15, 2, true), 1234.5678);
    EXPECT_DOUBLE_EQ(DESPREZA(1234.56789, 14, 2, true), 1234.5679);
    EXPECT_DOUBLE_EQ(DESPREZA(2.71828, 10, 0), 2.0);
    EXPECT_DOUBLE_EQ(DESPREZA(2.71828, 15), 2.71);
}

TEST(Numbers, DivisionByZeroGivesZero) {
    EXPECT_EQ(safe_div(10, 0), 0.0);
    EXPECT_EQ(safe_div(10, 4), 2.5);
}

TEST(Numbers, ValReadsTheLeadingNumber) {
    EXPECT_EQ(VAL("  12.50abc"), 12.5);
    EXPECT_EQ(VAL("-3"), -3);
    EXPECT_EQ(VAL("x1"), 0);
    EXPECT_EQ(VAL(""), 0);
    EXPECT_TRUE(same_cents(0.1 + 0.2, 0.3));
    EXPECT_FALSE(same_cents(0.1, 0.11));
}
