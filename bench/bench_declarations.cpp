// Loading and saving one client's declaration in data folders of 100, 1,000 and 10,000
// clients (each with 8 income lines, 3 dependants, 15 assets and 20 payments). The goal:
// a save at 10,000 clients within twice the time at 100, and under 100 ms on the disk.
// Counters: bytes handed to write() and bytes sent to the disk, per operation.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "core/clock.h"
#include "core/numbers.h"
#include "declarations/data_tables.h"
#include "declarations/loader.h"
#include "declarations/record_image.h"
#include "declarations/saver.h"
#include "store/access.h"
#include "tests/support/declaration_terminal.h"
#include "model/declaration.h"

using namespace tarvo;
using namespace tarvo::declarations;

namespace {

// Answers every question with its safe answer and shows nothing.
class QuietOperator : public Operator {
public:
    void message(std::string_view) override {}
    void error(std::string_view text) override { last_error = std::string(text); }
    void status(std::string_view) override {}
    char ask_yes_no(std::string_view, char safe) override { return safe; }
    char ask_yes_no_cancel(std::string_view, char safe) override { return safe; }
    int choose(std::string_view, const std::vector<std::string>&, int safe) override { return safe; }
    std::string last_error;
};

std::string cpf_of(int k) { return STRZERO(10000000000.0 + double(k) * 7, 11); }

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

// Writes table `n` of the folder with `per_client` records of each client made by `make`,
// then builds its indexes.
template <class R, class Make>
void build_table(store::Access& a, int n, int clients, int per_client, Make make) {
    const store::TableDef* def = store::find_table(n);
    const std::string path = a.path_of(*def);
    store::Table::create(path, def->fields);
    store::Table t;
    if (t.open(path, store::OpenMode::Exclusive) != store::OpenStatus::Ok) throw std::runtime_error("open " + path);
    const store::DbfLayout& layout = catalogue_layout(n);
    for (int k = 0; k < clients; ++k) {
        for (int i = 0; i < per_client; ++i) {
            R r;
            r.CPF = cpf_of(k);
            make(r, k, i);
            if (!t.append_record(image_of(layout, r))) throw std::runtime_error("append refused");
        }
    }
    for (const store::IndexFile& ix : a.indexes_of(*def, store::Role::Table, path))
        t.create_index(ix.file + ".CDX", ix.key);
}

struct Folder {
    std::string root;
    int clients = 0;

    explicit Folder(int clients) : clients(clients) {
        char tmpl[] = "/tmp/tarvo_bench_decl_XXXXXX";
        root = ::mkdtemp(tmpl);
        for (const char* f : {"/data", "/inst", "/work"}) std::filesystem::create_directory(root + f);
        QuietOperator op;
        store::Access a(op);
        a.settings.data_folder = root + "/data";
        a.settings.install_folder = root + "/inst";
        std::mt19937 rng{unsigned(clients)};
        build_table<store::Imp09Record>(a, 9, clients, 1, [&](auto& r, int k, int) {
            r.NOMECONTR = "CONTRIBUINTE " + std::to_string(k);
            r.ENDERECO = "RUA DAS FLORES " + std::to_string(rng() % 1000);
            r.ESTATUS = double(rng() % 10);
            r.QTD_QUOTA = 1;
        });
        build_table<store::Imp01Record>(a, 1, clients, 1, [&](auto& r, int, int) {
            r.I13_01 = double(rng() % 10000000) / 100;
            r.QTD_QUOTA = 1;
        });
        build_table<store::Imp02Record>(a, 2, clients, 8, [&](auto& r, int, int i) {
            r.I1_1 = "J";
            r.I1_2 = "FONTE PAGADORA " + std::to_string(i);
            r.I1_3 = "12.345.678/0001-" + STRZERO(i, 2);
            r.I1_4 = double(rng() % 10000000) / 100;
            r.I1_5 = double(rng() % 100000) / 100;
        });
        build_table<store::Imp03Record>(a, 3, clients, 3, [&](auto& r, int, int i) {
            r.NOMEDEPEN = "DEPENDENTE " + std::to_string(i);
            r.CODIDEPEN = 21;
            r.DATADEPEN = Date::from_dmy(1 + i, 5, 2010);
        });
        build_table<store::Imp04Record>(a, 4, clients, 15, [&](auto& r, int, int i) {
            r.I7_0 = 10.0 * (i + 1);
            r.I7_1 = 11;
            r.I7_2 = "APARTAMENTO NA RUA DAS FLORES, " + std::to_string(i) + ", ADQUIRIDO EM 2010 POR R$ 100.000,00";
            r.I7_3 = double(rng() % 10000000) / 100;
            r.I7_4 = r.I7_3 + 1000;
        });
        build_table<store::Imp06Record>(a, 6, clients, 20, [&](auto& r, int, int i) {
            r.I6_1 = "MEDICO " + std::to_string(i);
            r.I6_2 = "123.456.789-" + STRZERO(i, 2);
            r.I6_3 = 10;
            r.I6_4 = double(rng() % 100000) / 100;
        });
        // The other tables of a folder and the installation's lists, as a first open makes them.
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 52, 53, 73}) {
            if (!a.ABERTURA(n, true)) throw std::runtime_error("table " + std::to_string(n) + " not opened");
            a.close(n);
        }
        ::sync();  // nothing of the build left for the timed part to write
    }
    ~Folder() { std::filesystem::remove_all(root); }
};

Folder& folder(int clients) {
    static std::map<int, std::unique_ptr<Folder>> folders;
    auto& f = folders[clients];
    if (!f) f = std::make_unique<Folder>(clients);
    return *f;
}

struct Terminal : test::DeclarationTerminal<QuietOperator> {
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
