// The annual computation's speed: one full CALC(7) (and the full recomputation BALANCO) on a
// typical declaration and on one with 1,000 income lines and 1,000 payments. Goals: CALC(7)
// under 1 ms on the typical one, under 50 ms on the large one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/clock.h"
#include "core/operator.h"
#include "tax/annual.h"
#include "tax/balance.h"
#include "tax/whole_declaration.h"
#include "tests/support/open_declaration.h"

using namespace tarvo;

namespace {

// An open declaration in a scratch work folder, with `lines` income lines and `payments`
// payments besides a few dependants, assets and debts.
struct TaxDeclaration : test::OpenDeclaration<BatchOperator> {
    std::filesystem::path dir;
    FakeClock clock{Date::from_dmy(1, 3, 2021)};

    TaxDeclaration(int lines, int payments) {
        char tmpl[] = "/tmp/tarvo_bench_tax_XXXXXX";
        dir = ::mkdtemp(tmpl);
        test::set_terminal_folders(access.settings, dir, "01", true);
        set_clock(&clock);
        if (const int n = open_lists({2, 3, 4, 5, 6, 10, 12})) throw std::runtime_error("working copy " + std::to_string(n));
        client("11144477735");
        d.reg.USAPADRAO = "N";
        d.sum.CAL_AUTO = 1;
        d.tax.SELIC_LOADED = true;
        d.tax.SELIC = {{"202001", 0.38}, {"202002", 0.29}, {"202003", 0.34}};
        const char* deps[] = {"22233344405", "33344455560", "44455566610"};
        for (int i = 0; i < 3; ++i)
            add(3, {{"CPFDEPEN", deps[i]}, {"NRODEPEN", i + 1}, {"CODIDEPEN", 21}});
        for (int i = 0; i < lines; ++i) {
            const int kind = i % 4;
            if (kind == 3) {
                add(2, {{"I1_1", "F"}, {"I1_11", "S"}, {"I1_4", 1200.0}, {"I1_401", 100.0}, {"I1_406", 1100.0}});
            } else {
                add(2, {{"I1_1", kind == 2 ? "D" : "J"}, {"I1_11", kind == 2 ? "N" : "S"}, {"I1_4", 30000.0 + i},
                        {"I1_5", 2500.0}, {"I1_6", 3000.0}, {"I1_7", 2500.0}, {"I1_29", 10.0}});
            }
        }
        const int codes[] = {1, 2, 10, 11, 30, 36, 40, 41, 45, 46, 51, 70, 99};
        for (int i = 0; i < payments; ++i)
            add(6, {{"I6_3", codes[i % 13]}, {"I6_4", 100.0 + i}, {"I6_6", i % 4}, {"I6_401", 10.0}});
        for (int i = 0; i < 10; ++i) add(4, {{"I7_0", i + 1}, {"I7_3", 10000.0 * i}, {"I7_4", 11000.0 * i}});
        for (int i = 0; i < 3; ++i) add(5, {{"I8_0", i + 1}, {"I8_3", 5000.0}, {"I8_4", 4000.0}, {"I8_7", 1500.0}});
        tax::BALANCO(d);
    }
    ~TaxDeclaration() {
        access.close_all();
        set_clock(nullptr);
        std::filesystem::remove_all(dir);
    }
};

void BM_Calc7(benchmark::State& state) {
    TaxDeclaration od(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        tax::CALC(od.d, 7, 0);
        benchmark::DoNotOptimize(od.d.sum.I13_36);
    }
}
// A typical declaration: 12 income lines, 25 payments; a large one: 1,000 and 1,000.
BENCHMARK(BM_Calc7)->Args({12, 25})->Args({1000, 1000})->Unit(benchmark::kMicrosecond);

void BM_Balanco(benchmark::State& state) {
    TaxDeclaration od(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        tax::BALANCO(od.d);
        benchmark::DoNotOptimize(od.d.reg.SALDO);
    }
}
BENCHMARK(BM_Balanco)->Args({12, 25})->Args({1000, 1000})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
