// The browse grid on a 10,000-record client register: opening a list, paging, jumping by a
// typed name and switching orders. Each run also reports the records read per key, which
// stays about a page whatever the size of the table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "core/numbers.h"
#include "core/operator.h"
#include "entry/browse.h"
#include "store/access.h"
#include "store/table.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/ui.h"

using namespace tarvo;

namespace {

constexpr int kRecords = 10000;

struct Fixture {
    std::string dir;
    store::Table table;
    Fixture() {
        char tmpl[] = "/tmp/tarvo_bench_entry_XXXXXX";
        dir = ::mkdtemp(tmpl);
        const std::string path = dir + "/IMP0921";
        using store::FieldType;
        store::Table::create(path, {{"CPF", FieldType::Character, 11, 0},
                                    {"NOMECONTR", FieldType::Character, 53, 0},
                                    {"ESTATUS", FieldType::Numeric, 2, 0},
                                    {"IMPPGRE", FieldType::Numeric, 12, 2},
                                    {"EMAIL", FieldType::Character, 90, 0}});
        if (table.open(path, store::OpenMode::Exclusive) != store::OpenStatus::Ok) throw std::runtime_error("open failed");
        table.create_index(dir + "/IMP0921", "CPF");
        table.create_index(dir + "/IMP0921B", "UPPER(NOMECONTR)");
        std::mt19937 rng(7);
        static const char* first[] = {"MARIA", "JOSE", "ANA", "JOAO", "PEDRO", "ANTONIO", "FRANCISCA", "CARLOS"};
        static const char* last[] = {"SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "PEREIRA", "LIMA", "COSTA", "FERREIRA"};
        for (int i = 0; i < kRecords; ++i) {
            if (!table.append_blank()) throw std::runtime_error("append refused");
            table.put("CPF", Value(STRZERO(double((std::uint64_t(i) * 7919) % 99999999999ULL), 11)));
            table.put("NOMECONTR",
                      Value(std::string(first[rng() % 8]) + " " + last[rng() % 8] + " " + std::to_string(i)));
            table.put("ESTATUS", Value(double(rng() % 12)));
            table.put("IMPPGRE", Value(double(rng() % 1000000) / 100));
        }
        table.commit();
    }
    ~Fixture() {
        table.close();
        std::filesystem::remove_all(dir);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void run_browse(benchmark::State& state, const std::vector<ScriptItem>& script, int key_count) {
    Fixture& f = fixture();
    HeadlessBackend backend;
    Ui ui(backend);
    ScriptedOperator op;
    store::Access access(op);
    std::uint64_t reads = 0;
    for (auto _ : state) {
        f.table.set_order(1);
        TableSource source(access, f.table);
        Browse b(ui, source);
        b.columns = {browse_column("Nome do Contribuinte", "NOMECONTR", "@S40"),
                     browse_column("CPF", "CPF", "@R 999.999.999-99"),
                     browse_column("Imposto", "IMPPGRE", "@E 99,999,999.99")};
        b.start_at_top = true;
        b.jumps = {{JumpRule::Chars::Digits, 1, false}, {JumpRule::Chars::Letters, 2, true}};
        b.order_keys = {{keys::kF1, 2}, {keys::kF2, 1}};
        backend.script(script);
        const std::uint64_t before = f.table.reads();
        benchmark::DoNotOptimize(b.run());
        reads += f.table.reads() - before;
    }
    state.counters["reads_per_key"] = benchmark::Counter(double(reads) / double(state.iterations()) / key_count);
}

void BM_BrowseOpen(benchmark::State& state) { run_browse(state, {keys::kEsc}, 1); }
BENCHMARK(BM_BrowseOpen);

void BM_BrowsePaging(benchmark::State& state) {
    std::vector<ScriptItem> script(20, ScriptItem(keys::kPgDn));
    script.insert(script.end(), 20, ScriptItem(keys::kDown));
    script.insert(script.end(), 1, ScriptItem(keys::kCtrlPgDn));
    script.insert(script.end(), 20, ScriptItem(keys::kPgUp));
    script.insert(script.end(), 1, ScriptItem(keys::kEsc));
    run_browse(state, script, int(script.size()));
}
BENCHMARK(BM_BrowsePaging);

void BM_BrowseJumpAndOrders(benchmark::State& state) {
    const std::vector<ScriptItem> script = {"FRANCISCA S", keys::kF2,       "0000005",
                                            keys::kF1,     keys::kCtrlPgUp, keys::kEsc};
    run_browse(state, script, 11 + 1 + 7 + 3);
}
BENCHMARK(BM_BrowseJumpAndOrders);

}  // namespace

BENCHMARK_MAIN();
