// An open declaration for the tax tests: a scratch work folder with the working copies of
// the lists, a scripted operator, a fake clock, and helpers that append list records.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "tests/support/open_declaration.h"
#include "tests/support/terminal_folders.h"

namespace tarvo::tax::test {

using Fields = std::initializer_list<std::pair<const char*, Value>>;

inline constexpr const char* kTitular = "11144477735";
inline constexpr const char* kDependant1 = "22233344405";
inline constexpr const char* kDependant2 = "33344455560";

class TaxTest : public ::testing::Test, protected ::tarvo::test::OpenDeclaration<ScriptedOperator> {
protected:
    void SetUp() override {
        root = ::tarvo::test::make_terminal_folders(access.settings, "tax");
        set_clock(&clock);
        ASSERT_EQ(open_lists({2, 3, 4, 5, 6, 10, 12}), 0);
        client(kTitular);
        d.reg.USAPADRAO = "N";
        d.sum.CAL_AUTO = 1;
        d.sum.INDALERTA = 10;
        // The SELIC rates of 2020 and 2021 as published (percent a month).
        d.tax.SELIC = {{"202001", 0.38}, {"202002", 0.29}, {"202003", 0.34}, {"202004", 0.28}, {"202005", 0.24},
                       {"202006", 0.21}, {"202007", 0.19}, {"202008", 0.16}, {"202009", 0.16}, {"202010", 0.16},
                       {"202011", 0.15}, {"202012", 0.16}, {"202101", 0.15}, {"202102", 0.13}, {"202103", 0.20}};
        d.tax.SELIC_LOADED = true;
    }
    void TearDown() override {
        access.close_all();
        set_clock(nullptr);
        std::filesystem::remove_all(root);
    }

    double field(int n, std::uint32_t recno, const char* name) { return OpenDeclaration::field(n, recno, name).number(); }
    std::string text(int n, std::uint32_t recno, const char* name) { return OpenDeclaration::field(n, recno, name).text(); }
    // A legal-entity income of the titular ("J") or of a dependant ("D").
    std::uint32_t income(double amount, Fields more = {}) {
        return add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_4", amount}}, more);
    }
    std::uint32_t payment(int code, double amount, double nondeductible = 0, int person = 0) {
        return add(6, {{"I6_3", code}, {"I6_4", amount}, {"I6_5", nondeductible}, {"I6_6", person}});
    }
    void dependant(const char* cpf, int number, Date born = Date::from_dmy(1, 1, 2010), int code = 21) {
        add(3, {{"CPFDEPEN", cpf}, {"NRODEPEN", number}, {"CODIDEPEN", code}, {"DATADEPEN", born}});
    }

    std::filesystem::path root;
    FakeClock clock{Date::from_dmy(1, 3, 2021), 9 * 3600};
};

// Money compared in cents.
#define EXPECT_CENTS(actual, expected) EXPECT_EQ(::tarvo::to_cents(actual), ::tarvo::to_cents(expected))

}  // namespace tarvo::tax::test
