// Loading and saving one client's declaration in data folders of 100, 1,000 and 10,000
// clients (each with 8 income lines, 3 dependants, 15 assets and 20 payments). The goal:
// a save at 10,000 clients within twice the time at 100, and under 100 ms on the disk.
// Counters: bytes handed to write() and bytes sent to the disk, per operation.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/client_folder.h"
#include "core/clock.h"
#include "declarations/loader.h"
#include "declarations/saver.h"
#include "store/access.h"
#include "tests/support/declaration_terminal.h"
#include "model/declaration.h"

using namespace tarvo;
using namespace tarvo::declarations;

namespace {

struct IoCounters {
    long long wchar = 0, write_bytes = 0;
    static IoCounters now() {
        IoCounters c;
        std::ifstream in("/proc/self/io");
        std::string key;
        long long value = 0;
        while (in >> key >> value) {
            if (key == "wchar:") c.wchar = value;
            if (key == "write_bytes:") c.write_bytes = value;
        }
        return c;
    }
};

using Folder = bench::ClientFolder;
using bench::cpf_of;

Folder& folder(int clients) {
    static std::map<int, std::unique_ptr<Folder>> folders;
    auto& f = folders[clients];
    if (!f) f = std::make_unique<Folder>(clients);
    return *f;
}

struct Terminal : test::DeclarationTerminal<bench::QuietOperator> {
    explicit Terminal(const Folder& f) : DeclarationTerminal(f.root, "01", "BENCH") {}
    bool load(const std::string& cpf) { return INIC_VAR(start(cpf), 1, 1); }
};

// A change in every list the client has and in the register.
void change(Declaration& d, int round) {
    for (int n : {2, 3, 4, 6}) {
        store::Table& t = d.list(n);
        t.set_order(0);
        t.go_top();
        const int f = t.field_index(n == 3 ? "CODIDEPEN" : n == 2 ? "I1_6" : n == 4 ? "I7_9" : "I6_5");
        t.put(std::size_t(f), Value(double(round % 90 + 1)));
        t.commit();
    }
    d.set("ENDERECO", Value("RUA NOVA " + std::to_string(round)));
}

void report_io(benchmark::State& state, const IoCounters& total) {
    const double n = double(state.iterations());
    state.counters["written"] = benchmark::Counter(double(total.wchar) / n);
    state.counters["to_disk"] = benchmark::Counter(double(total.write_bytes) / n);
}

void add_since(IoCounters& total, const IoCounters& before) {
    const IoCounters after = IoCounters::now();
    total.wchar += after.wchar - before.wchar;
    total.write_bytes += after.write_bytes - before.write_bytes;
}

void BM_Load(benchmark::State& state) {
    Folder& f = folder(int(state.range(0)));
    Terminal t(f);
    std::mt19937 rng(7);
    IoCounters total;
    for (auto _ : state) {
        const std::string cpf = cpf_of(int(rng() % unsigned(f.clients)));
        const IoCounters before = IoCounters::now();
        if (!t.load(cpf)) state.SkipWithError(t.op.last_error.c_str());
        add_since(total, before);
    }
    report_io(state, total);
}

// Each iteration: `prepare` (not timed), then `save` timed, with its I/O counted.
template <class Prepare, class Save>
void measure_saves(benchmark::State& state, Terminal& t, Prepare prepare, Save save) {
    IoCounters total;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(++round);
        const IoCounters before = IoCounters::now();
        state.ResumeTiming();
        if (!save()) state.SkipWithError(t.op.last_error.c_str());
        state.PauseTiming();
        add_since(total, before);
        state.ResumeTiming();
    }
    report_io(state, total);
}

// A final save after a change in every list (all of them written back).
void BM_Save(benchmark::State& state) {
    Folder& f = folder(int(state.range(0)));
    Terminal t(f);
    std::mt19937 rng(8);
    measure_saves(
        state, t,
        [&](int round) {
            if (!t.load(cpf_of(int(rng() % unsigned(f.clients))))) state.SkipWithError(t.op.last_error.c_str());
            change(t.decl, round);
        },
        [&] { return SALVATUDO(t.session, 1); });
}

// An intermediate save (Alt+W) after a change in one list.
void BM_SaveOneList(benchmark::State& state) {
    Folder& f = folder(int(state.range(0)));
    Terminal t(f);
    if (!t.load(cpf_of(f.clients / 2))) state.SkipWithError(t.op.last_error.c_str());
    measure_saves(
        state, t,
        [&](int round) {
            store::Table& deps = t.decl.list(3);
            deps.set_order(0);
            deps.go_top();
            deps.put("CODIDEPEN", Value(double(round % 90 + 1)));
            deps.commit();
        },
        [&] { return SAL_DEC(t.session); });
}

}  // namespace

BENCHMARK(BM_Load)->Arg(100)->Arg(1000)->Arg(10000)->ArgName("clients")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(100)->Arg(1000)->Arg(10000)->ArgName("clients")->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_SaveOneList)->Arg(100)->Arg(1000)->Arg(10000)->ArgName("clients")->Unit(benchmark::kMillisecond)->Iterations(30);

BENCHMARK_MAIN();
