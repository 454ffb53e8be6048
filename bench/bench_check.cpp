// The consistency check's speed: a whole CONFERE(3) (catalogue read, six sections, the list of
// findings rewritten) on a declaration with 1,000 income lines, a few of them faulty. Goal:
// under 100 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "check/confere.h"
#include "core/clock.h"
#include "core/operator.h"
#include "data/embedded.h"
#include "store/shipped.h"
#include "tests/support/open_declaration.h"

using namespace tarvo;

namespace {

struct CheckDeclaration : test::OpenDeclaration<BatchOperator> {
    std::filesystem::path dir;
    FakeClock clock{Date::from_dmy(1, 3, 2021)};

    explicit CheckDeclaration(int lines) {
        char tmpl[] = "/tmp/tarvo_bench_check_XXXXXX";
        dir = ::mkdtemp(tmpl);
        test::set_terminal_folders(access.settings, dir, "01", true);
        set_clock(&clock);
        std::vector<store::CsvSource> sources;
        for (const EmbeddedFile& f : embedded_data_files())
            if (std::string(f.name) == "LISERRO.csv") sources.push_back({std::string(f.name), f.content});
        if (!store::install_shipped_tables(dir.string(), sources).errors.empty()) throw std::runtime_error("LISERRO");
        if (const int n = open_lists({2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 16})) throw std::runtime_error("working copy " + std::to_string(n));
        client("11144477735");
        d.reg.USAPADRAO = "N";
        d.sum.I13_21 = 5000;
        const char* deps[] = {"22233344405", "33344455560", "44455566610"};
        for (int i = 0; i < 3; ++i) add(3, {{"CPFDEPEN", deps[i]}, {"NRODEPEN", i + 1}, {"CODIDEPEN", 21}});
        for (int i = 0; i < lines; ++i) {
            const bool faulty = i % 50 == 0;
            add(2, {{"I1_1", i % 3 == 2 ? "D" : "J"}, {"I1_11", i % 3 == 2 ? "N" : "S"}, {"I1_2", "FONTE PAGADORA"},
                    {"I1_3", faulty ? "" : "11.222.333/0001-81"}, {"I1_8", deps[i % 3]}, {"I1_4", 30000.0 + i},
                    {"I1_5", 2500.0}, {"I1_6", 3000.0}, {"I1_9", faulty ? 10.0 : 0.0}});
        }
        for (int i = 0; i < 25; ++i) add(6, {{"I6_1", "CLINICA"}, {"I6_2", "529.982.247-25"}, {"I6_3", 10}, {"I6_4", 100.0}});
        for (int i = 0; i < 10; ++i) add(4, {{"I7_0", i + 1}, {"I7_1", i + 1}, {"I7_5", 62}, {"I7_4", 1000.0}});
        add(11, {{"CODERR", 0}, {"NOTAS", "NOTA PESSOAL"}});
    }
    ~CheckDeclaration() {
        access.close_all();
        set_clock(nullptr);
        std::filesystem::remove_all(dir);
    }
};

void BM_Confere(benchmark::State& state) {
    CheckDeclaration od(int(state.range(0)));
    for (auto _ : state) {
        const check::CheckResult r = check::CONFERE(od.d, 3);
        benchmark::DoNotOptimize(r.counts.errors);
    }
}
BENCHMARK(BM_Confere)->Arg(12)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
