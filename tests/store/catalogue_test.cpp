#include <gtest/gtest.h>
#include "store/catalogue.h"
#include "store/records.h"
TEST(Catalogue, Smoke) { EXPECT_NE(tarvo::store::find_table(1), nullptr); tarvo::store::Imp01Record r; EXPECT_TRUE(r.set("i13_01", 1.0)); }
