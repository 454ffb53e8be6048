// Table engine speed on a 100,000-record table with three index tags: index builds,
// seeks, skips in index and natural order, appends with incremental index upkeep.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "store/table.h"

using namespace tarvo;
using namespace tarvo::store;

namespace {

constexpr int kRecords = 100000;

const std::vector<FieldDef>& layout() {
    static const std::vector<FieldDef> fields{
        {"CPF", FieldType::Character, 11, 0},    {"NOMECONTR", FieldType::Character, 53, 0},
        {"ESTATUS", FieldType::Numeric, 2, 0},   {"ENDERECO", FieldType::Character, 37, 0},
        {"MUNICIPIO", FieldType::Character, 30, 0}, {"NASCIMENTO", FieldType::Date, 8, 0},
        {"VALOREC", FieldType::Numeric, 12, 2},  {"EMAIL", FieldType::Character, 90, 0},
    };
    return fields;
}

std::string cpf_of(std::uint64_t i) { return std::to_string(10000000000ULL + (i * 7919) % 89999999999ULL); }

std::string name_of_client(std::mt19937& rng) {
    static const char* first[] = {"Maria", "Jose", "Ana", "Joao", "Pedro", "Antonio", "Francisca", "Carlos"};
    static const char* last[] = {"Silva", "Santos", "Oliveira", "Souza", "Pereira", "Lima", "Costa", "Ferreira"};
    return std::string(first[rng() % 8]) + " " + last[rng() % 8] + " " + last[rng() % 8] + " " +
           std::to_string(rng() % 1000);
}

void fill(Table& t, int from, int to, std::mt19937& rng) {
    for (int i = from; i < to; ++i) {
        if (!t.append_blank()) throw StoreError("append refused");
        t.put(std::size_t(0), Value(cpf_of(std::uint64_t(i))));
        t.put(std::size_t(1), Value(name_of_client(rng)));
        t.put(std::size_t(2), Value(double(rng() % 20)));
        t.put(std::size_t(3), Value("Rua das Flores " + std::to_string(i)));
        t.put(std::size_t(6), Value(double(rng() % 1000000) / 100));
        if (t.file_locked() || !t.exclusive()) t.unlock();
    }
}

// The shared 100,000-record table (created once, indexed).
struct Fixture {
    std::string dir;
    std::string table;
    Fixture() {
        char tmpl[] = "/tmp/tarvo_bench_XXXXXX";
        dir = ::mkdtemp(tmpl);
        table = dir + "/IMP0921";
        Table::create(table, layout());
        Table t;
        if (t.open(table, OpenMode::Exclusive) != OpenStatus::Ok) throw StoreError("open");
        std::mt19937 rng(1);
        fill(t, 0, kRecords, rng);
        t.create_index(table, "CPF");
        t.create_index(table + "B", "UPPER(NOMECONTR)");
        t.create_index(table + "C", "ESTATUS");
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
    void open(Table& t, OpenMode mode) const {
        if (t.open(table, mode) != OpenStatus::Ok) throw StoreError("cannot open the bench table");
        t.attach_index(table, "CPF");
        t.attach_index(table + "B", "UPPER(NOMECONTR)");
        t.attach_index(table + "C", "ESTATUS");
        t.set_order(1);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

OpenMode mode_of(const benchmark::State& state) { return state.range(0) ? OpenMode::Shared : OpenMode::Exclusive; }

void BM_BuildIndexes(benchmark::State& state) {
    Table t;
    if (t.open(fixture().table, OpenMode::Exclusive) != OpenStatus::Ok) throw StoreError("open");
    for (auto _ : state) {
        t.detach_indexes();
        t.create_index(fixture().table, "CPF");
        t.create_index(fixture().table + "B", "UPPER(NOMECONTR)");
        t.create_index(fixture().table + "C", "ESTATUS");
    }
    state.counters["keys"] = benchmark::Counter(3.0 * kRecords * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildIndexes)->Unit(benchmark::kMillisecond);

void BM_Seek(benchmark::State& state) {
    Table t;
    fixture().open(t, mode_of(state));
    std::mt19937 rng(2);
    for (auto _ : state) {
        const bool found = t.seek(Value(cpf_of(rng() % kRecords)));
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Seek)->Arg(0)->Arg(1)->ArgName("shared");

void BM_SkipIndexOrder(benchmark::State& state) {
    Table t;
    fixture().open(t, mode_of(state));
    t.set_order(2);
    t.go_top();
    for (auto _ : state) {
        t.skip();
        if (t.eof()) t.go_top();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkipIndexOrder)->Arg(0)->Arg(1)->ArgName("shared");

void BM_SkipNaturalOrder(benchmark::State& state) {
    Table t;
    fixture().open(t, mode_of(state));
    t.set_order(0);
    t.go_top();
    for (auto _ : state) {
        t.skip();
        if (t.eof()) t.go_top();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkipNaturalOrder)->Arg(0)->Arg(1)->ArgName("shared");

// Appends (with their three index keys) to a copy of the table; the copy is remade
// outside the timing every 20,000 appends.
void BM_Append(benchmark::State& state) {
    const std::string copy = fixture().dir + "/APPEND";
    std::mt19937 rng(3);
    Table t;
    int added = 0;
    auto remake = [&] {
        t.close();
        for (const char* ext : {".DBF", ".CDX", "B.CDX", "C.CDX"})
            std::filesystem::copy_file(fixture().table + ext,
                                       copy + ext, std::filesystem::copy_options::overwrite_existing);
        if (t.open(copy, mode_of(state)) != OpenStatus::Ok) throw StoreError("open copy");
        if (t.attach_index(copy, "CPF") != IndexStatus::Ok) {
            // The copy carries the fixture's generation, so its indexes are valid.
            throw StoreError("copy index");
        }
        t.attach_index(copy + "B", "UPPER(NOMECONTR)");
        t.attach_index(copy + "C", "ESTATUS");
        added = 0;
    };
    remake();
    for (auto _ : state) {
        if (added == 20000) {
            state.PauseTiming();
            remake();
            state.ResumeTiming();
        }
        fill(t, kRecords + added, kRecords + added + 1, rng);
        ++added;
    }
    t.close();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Append)->Arg(0)->Arg(1)->ArgName("shared");

}  // namespace

BENCHMARK_MAIN();
