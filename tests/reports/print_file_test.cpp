#include <gtest/gtest.h>
#include "reports/print_file.h"
TEST(PrintFile, Placeholder) { EXPECT_TRUE(true); }
