// A data folder of many clients built through the store, for the benchmarks: each client
// with 8 income lines, 3 dependants, 15 assets and 20 payments, the register and the
// summary record; the other tables of a folder and the installation's lists as a first
// opening makes them.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "core/numbers.h"
#include "core/operator.h"
#include "declarations/data_tables.h"
#include "declarations/record_image.h"
#include "core/ids.h"
#include "store/access.h"
#include "store/records.h"

namespace tarvo::bench {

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

// Client k's CPF, with right check digits (a batch checks those of its arguments).
inline std::string cpf_of(int k) {
    const std::string base = STRZERO(100000000.0 + double(k) * 7, 9);
    return base + cpf_check_digits(base);
}

// Writes table `n` of the folder with `per_client` records of each client made by `make`,
// then builds its indexes.
template <class R, class Make>
void build_table(store::Access& a, int n, int clients, int per_client, Make make) {
    const store::TableDef* def = store::find_table(n);
    const std::string path = a.path_of(*def);
    store::Table::create(path, def->fields);
    store::Table t;
    if (t.open(path, store::OpenMode::Exclusive) != store::OpenStatus::Ok) throw std::runtime_error("open " + path);
    const store::DbfLayout& layout = declarations::catalogue_layout(n);
    for (int k = 0; k < clients; ++k) {
        for (int i = 0; i < per_client; ++i) {
            R r;
            r.CPF = cpf_of(k);
            make(r, k, i);
            if (!t.append_record(declarations::image_of(layout, r))) throw std::runtime_error("append refused");
        }
    }
    for (const store::IndexFile& ix : a.indexes_of(*def, store::Role::Table, path))
        t.create_index(ix.file + ".CDX", ix.key);
}

// A scratch root with "data" (the clients), "inst" (the installation) and "work" folders;
// removed with the object.
struct ClientFolder {
    std::string root;
    int clients = 0;

    std::string data() const { return root + "/data"; }
    std::string inst() const { return root + "/inst"; }
    std::string work() const { return root + "/work"; }

    explicit ClientFolder(int clients) : clients(clients) {
        char tmpl[] = "/tmp/tarvo_bench_folder_XXXXXX";
        root = ::mkdtemp(tmpl);
        for (const char* f : {"/data", "/inst", "/work"}) std::filesystem::create_directory(root + f);
        QuietOperator op;
        store::Access a(op);
        a.settings.data_folder = data();
        a.settings.install_folder = inst();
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
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 52, 53, 73}) {
            if (!a.ABERTURA(n, true)) throw std::runtime_error("table " + std::to_string(n) + " not opened");
            a.close(n);
        }
        ::sync();  // nothing of the build left for the timed part to write
    }
    // TARVO_BENCH_KEEP set: the folder stays, for profiling the program over it.
    ~ClientFolder() {
        if (std::getenv("TARVO_BENCH_KEEP")) std::fprintf(stderr, "kept %s\n", root.c_str());
        else std::filesystem::remove_all(root);
    }
    ClientFolder(const ClientFolder&) = delete;
    ClientFolder& operator=(const ClientFolder&) = delete;
};

}  // namespace tarvo::bench
