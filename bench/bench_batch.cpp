// The batch recomputation of a whole data folder (`tarvo --batch calc --folder DIR`, the
// program itself) over 1,000 and 10,000 clients, each with 8 income lines, 3 dependants,
// 15 assets and 20 payments. Reported: the time per client (elapsed, and processor time),
// and beside it the seconds a
// plain Python reader (python3-dbfread, bench/read_folder.py) takes to read every record of
// the same folder once, measured in the same rounds (medians of TARVO_BENCH_ROUNDS rounds).
// The goals: the whole folder recomputed in at most half that reading time (x_python at
// most 0.5), and a time per client that does not grow with the folder.
// Run: build/bench/bench_batch (--benchmark_filter=/1000 for the smaller folder alone).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/client_folder.h"

using namespace tarvo;

namespace {

// CPU seconds (user and system) of the finished child processes so far.
double children_cpu_seconds() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The batch over the folder (every client, or the ones named); its exit status.
int batch_calc(const bench::ClientFolder& f, const std::string& cpfs = {}) {
    return run("cd " + f.inst() + " && DIR2021=" + f.inst() + " TERMINAL=01 " + TARVO_PROGRAM +
               " --batch calc --folder " + f.data() + " " + cpfs + " >" + f.root + "/out.txt 2>" + f.root +
               "/err.txt");
}

// Seconds python3-dbfread takes to read the folder once (-1 when it cannot run).
double python_read_seconds(const bench::ClientFolder& f) {
    const std::string out = f.root + "/python.txt";
    const char* python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    if (run(std::string(python) + " " TARVO_SOURCE_DIR "/bench/read_folder.py " + f.data() + " >" + out + " 2>/dev/null") != 0)
        return -1;
    double seconds = -1;
    if (std::FILE* in = std::fopen(out.c_str(), "r")) {
        if (std::fscanf(in, "%lf", &seconds) != 1) seconds = -1;
        std::fclose(in);
    }
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// Rounds of the comparison (TARVO_BENCH_ROUNDS, 3 when unset): each round reads the folder
// with Python and then runs the batch over it, so that both meet the same load of a shared
// machine; the medians are reported.
int rounds() {
    const char* text = std::getenv("TARVO_BENCH_ROUNDS");
    const int n = text ? std::atoi(text) : 3;
    return n > 0 ? n : 3;
}

void BM_BatchCalc(benchmark::State& state) {
    const int clients = int(state.range(0));
    bench::ClientFolder f(clients);
    // The installation's shipped tables are put in place by the first run: one client.
    if (batch_calc(f, bench::cpf_of(0)) != 0) {
        state.SkipWithError("the batch failed on its first client (see err.txt)");
        return;
    }
    std::vector<double> batch, python, cpu;
    for (auto _ : state) {
        for (int r = 0; r < rounds(); ++r) {
            python.push_back(python_read_seconds(f));
            const double cpu_before = children_cpu_seconds();
            const auto start = std::chrono::steady_clock::now();
            const int status = batch_calc(f);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            cpu.push_back(children_cpu_seconds() - cpu_before);
            if (status != 0) {
                state.SkipWithError("the batch reported failures");
                return;
            }
            batch.push_back(took.count());
        }
        state.SetIterationTime(median(batch));
    }
    const double folder = median(batch), read = median(python);
    state.counters["ms_per_client"] = benchmark::Counter(1000 * folder / clients);
    // The processor time alone: what the run costs on a machine shared with others.
    state.counters["cpu_ms_per_client"] = benchmark::Counter(1000 * median(cpu) / clients);
    state.counters["folder_s"] = benchmark::Counter(folder);
    state.counters["python_read_s"] = benchmark::Counter(read);
    if (read > 0) state.counters["x_python"] = benchmark::Counter(folder / read);
}

}  // namespace

BENCHMARK(BM_BatchCalc)->Arg(1000)->Arg(10000)->ArgName("clients")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
