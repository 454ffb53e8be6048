// The long printouts of a folder of 10,000 clients: the client register (report 12) as a
// summary list, a complete list and address labels, and one client's activity log (report 15)
// read from a log of 30,000 periods. Both are written to the print file as they are read (no
// page kept in memory). Goals: the register under 2 s, the activity log under 100 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/client_folder.h"
#include "reports/print_run.h"
#include "store/access.h"

using namespace tarvo;

namespace {

constexpr int kClients = 10000;

struct Folder {
    bench::ClientFolder folder{kClients};
    Folder() {
        bench::QuietOperator op;
        store::Access a(op);
        a.settings.data_folder = folder.data();
        a.settings.install_folder = folder.inst();
        // Three periods of work on each client, by one of five operators.
        bench::build_table<store::UsoLogRecord>(a, 73, kClients, 3, [&](auto& r, int k, int i) {
            r.NOMEAG = "OPERADOR " + std::to_string((k + i) % 5);
            r.NOMECONTR = "CONTRIBUINTE " + std::to_string(k);
            r.DATAUSO = Date::from_dmy(1 + i, 3, 2021);
            r.INIUSO = "09:00:00";
            r.FIMUSO = "09:30:00";
            r.TEMUSO = "00:30:00";
        });
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

// One run of report `report` with the selection given, its file left unrouted.
void run_report(int report, int sheet, int whose, int layout, const std::string& cpf = {}) {
    Folder& f = folder();
    bench::QuietOperator op;
    store::Access access(op);
    access.settings.data_folder = f.folder.data();
    access.settings.install_folder = f.folder.inst();
    access.settings.work_folder = f.folder.work();
    PrintSelection sel;
    sel.QUEIMP = report;
    sel.QUEMOD = sheet;
    sel.QUECON = whose;
    sel.MOSIMP = sel.MOSTEL = "N";
    reports::PrintSettings settings;
    settings.work_folder = f.folder.work();
    settings.install_folder = f.folder.inst();
    reports::PrintRun run(access, sel, settings);
    run.route = false;
    run.listing.layout = layout;
    run.CPF = cpf;
    reports::SELECIONA(run);
    if (!std::filesystem::exists(run.run_file())) throw std::runtime_error("nothing printed: " + op.last_error);
    benchmark::DoNotOptimize(std::filesystem::file_size(run.run_file()));
    access.close_all();
}

void BM_RegisterListing(benchmark::State& state) {
    folder();
    const int form = int(state.range(0));  // 1 summary, 2 complete, 3 labels
    for (auto _ : state) run_report(12, form == 3 ? 1 : 2, 3, form == 2 ? 2 : 1);
    state.SetItemsProcessed(state.iterations() * kClients);
}
BENCHMARK(BM_RegisterListing)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ActivityLogOfOneClient(benchmark::State& state) {
    folder();
    const std::string cpf = bench::cpf_of(kClients / 2);
    for (auto _ : state) run_report(15, 1, 1, 1, cpf);
}
BENCHMARK(BM_ActivityLogOfOneClient)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
