#include <gtest/gtest.h>

#include <string>

#include "core/operator.h"
#include "model/declaration.h"
#include "store/access.h"

using namespace tarvo;

TEST(DeclarationValues, ByNameAcrossTheRecords) {
    ScriptedOperator op;
    store::Access access(op);
    Declaration d(access);
    EXPECT_TRUE(d.set("NOMECONTR", Value(std::string("ANA"))));  // table 9
    EXPECT_TRUE(d.set("I13_01", Value(100.0)));                  // table 1 only
    EXPECT_TRUE(d.set("I13_20", Value(55.0)));                   // both registers
    EXPECT_EQ(d.reg.I13_20, 55.0);
    EXPECT_EQ(d.sum.I13_20, 55.0);
    EXPECT_TRUE(d.set("I3_01OR", Value(10.0)));                  // rural, Brazil
    EXPECT_TRUE(d.set("I3_01ORE", Value(20.0)));                 // rural, abroad
    EXPECT_EQ(d.rural.I3_01OR, 10.0);
    EXPECT_EQ(d.rural_ext.I3_01OR, 20.0);
    EXPECT_EQ(d.get("I3_01ORE").number(), 20.0);
    EXPECT_EQ(d.get("NOMECONTR").text(), "ANA");
    EXPECT_FALSE(d.set("NAOEXISTE", Value(1.0)));
    EXPECT_FALSE(d.set("NOMECONTR", Value(1.0)));  // wrong type
    d.sum.I13_24 = 7;
    d.sync_shared_fields();
    EXPECT_EQ(d.reg.I13_24, 7.0);
}
