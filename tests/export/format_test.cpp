#include <gtest/gtest.h>

#include "export/format.h"

namespace tarvo::exporter {
namespace {

TEST(Format, Placeholder) { EXPECT_EQ(CONVNRO(0), "\"0,00\""); }

}  // namespace
}  // namespace tarvo::exporter
