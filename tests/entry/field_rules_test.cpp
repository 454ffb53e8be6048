// The named field rules: what each accepts, how it rewrites the value, what it tells.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/operator.h"
#include "entry/field_rules.h"

using namespace tarvo;

TEST(FieldRules, EachRuleAcceptsRewritesAndExplains) {
    struct Case {
        const char* rule;
        const char* value;
        bool accepted;
        const char* after;  // the value after the rule
        const char* error;  // UTF-8; nullptr: no message
    };
    const std::vector<Case> cases = {
        {"VE_LETRSN", " ", true, " ", nullptr},
        {"VE_LETRSN", "n", true, "n", nullptr},
        {"VE_LETRSN", "X", false, "X", "Digite S de sim ou N de não"},
        {"SNAO", "S", true, "S", nullptr},
        {"SNAO", " ", false, " ", "Digite S de sim ou N de Não"},
        {"VESIGLA", "sp", true, "sp", nullptr},
        {"VESIGLA", "EX", true, "EX", nullptr},
        {"VESIGLA", "XX", false, "XX", nullptr},
        {"VAL_CPF", "           ", true, "           ", nullptr},
        {"VAL_CPF", "11144477735", true, "11144477735", nullptr},
        {"VAL_CPF", "11144477736", false, "11144477736",
         "ATENÇÃO! CPF 111.444.777-36 está incorreto. \nO dígito para esse número é:35"},
        {"VAL_CPF_OBRIG", "           ", false, "           ", nullptr},
        {"VAL_CGC", "11222333000181", true, "11222333000181", nullptr},
        // Punctuated in the room the value has (an 18-cell field); never cut.
        {"CPFCGC1", "11222333000181    ", true, "11.222.333/0001-81", nullptr},
        {"CPFCGC1", "11144477735       ", true, "111.444.777-35    ", nullptr},
        {"CPFCGC1", "11222333000181", true, "11222333000181", nullptr},
        {"CPFCGC1", "", false, "", nullptr},
        {"VAL_NIT", "", true, "", nullptr},
        {"VENIRF", "", true, "", nullptr},
        // The receipt's check digits are filled in when left blank, else checked.
        {"VENROREC", "1234567890  ", true, "123456789091", nullptr},
        {"VENROREC", "123456789091", true, "123456789091", nullptr},
        {"VENROREC", "123456789092", false, "123456789092", "Número do recibo inválido"},
        {"VENROREC", "12345A7890  ", false, "12345A7890  ", "Número do recibo inválido"},
        {"VENROREC", "            ", true, "            ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " \"" + c.value + "\"");
        ScriptedOperator op;
        std::string value = c.value;
        EXPECT_EQ(field_rule(c.rule)(op, value), c.accepted);
        EXPECT_EQ(value, c.after);
        const auto errors = op.texts(ScriptedOperator::Kind::Error);
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], cp(c.error));
        } else {
            EXPECT_TRUE(errors.empty()) << errors.front();
        }
    }
}

TEST(FieldRules, AnUnknownNameIsRefusedAtOnce) {
    EXPECT_THROW(field_rule("VE_NADA"), std::invalid_argument);
    EXPECT_THROW(field_check("VE_NADA"), std::invalid_argument);
    const auto names = field_rule_names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "VENROREC"), names.end());
}
