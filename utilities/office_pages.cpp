#include "utilities/office_pages.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "reports/pages.h"
#include "store/access.h"
#include "store/table.h"
#include "ui/keys.h"
#include "ui/prompts.h"
#include "ui/statusbar.h"
#include "ui/ui.h"

namespace tarvo::utilities {

namespace {

store::Table* register_record(reports::PrintRun& r) {
    if (!r.access.is_open({9, store::Role::Table})) return nullptr;
    store::Table& reg = r.access.area(9);
    return reg.eof() ? nullptr : &reg;
}

std::string money(double v) { return transform(Value(v), "@E 99,999,999.99"); }

}  // namespace

bool PEGA_CARTA(reports::PrintRun& r, const std::string& folder, std::string& name, Letter& letter) {
    if (r.ui) {
        Ui& ui = *r.ui;
        Value v(pad_right(name, 12));
        // F1 lists the letters; the one chosen is typed into the field.
        ui.input.push_key(keys::kF1, [&ui, &folder](int) {
            const std::vector<std::string> files = letter_files(folder);
            if (files.empty()) return;
            const int chosen = pick_list(ui, "Cartas", files);
            if (chosen <= 0) return;
            std::string n = files[std::size_t(chosen - 1)];
            if (n.size() > 4) n = n.substr(0, n.size() - 4);
            std::vector<int> typed{keys::kHome, keys::ctrl_letter('Y')};
            for (char ch : UPPER(n)) typed.push_back(static_cast<unsigned char>(ch));
            ui.input.push_front(typed);
        });
        set_status_text(ui, cp("Tecle F1 para ver as cartas disponíveis"));
        const bool typed = entry_dialog(ui, "Carta", {{"Nome da Carta:", &v, "@!", cp("Tecle F1 para ver as cartas disponíveis")}});
        ui.input.pop_key(keys::kF1);
        set_status_text(ui, "");
        if (!typed) return false;
        name = trim(v.text());
    }
    if (trim(name).empty()) return false;
    const std::string path = find_letter(folder, name);
    if (path.empty() || !read_letter(path, letter)) {
        r.op().error(cp("Carta não encontrada!"));
        return false;
    }
    return true;
}

Letter IMPR_MAIL(reports::PrintRun& r, reports::PageContext& c, const Letter& letter, const MergeSettings& merge) {
    Letter merged = letter;
    if (store::Table* reg = register_record(r)) {
        const auto values = merge_values([reg](std::string_view f) { return reg->get(f); }, merge);
        merged.text = merge_letter(letter.text, values);
    }
    c.QLIN = IMPR_EDT(r.file, merged);
    return merged;
}

void FAZ_PRECO(reports::PrintRun& r, reports::PageContext& c, const MergeSettings& merge) {
    store::Table* current = register_record(r);
    if (!current) return;
    store::Table& reg = *current;
    const std::uint32_t at = reg.recno();
    const std::size_t order = reg.order();
    reports::PrintFile& out = r.file;
    if (out.row() > 0 || out.col() > 0) out.eject();
    int row = 0;
    const auto heading = [&]() {
        out.at(0, 0, std::string(1, reports::kCondensed) +
                         "Relacao dos contribuintes, das declaracoes feitas e valores a cobrar na pasta: " +
                         r.access.settings.data_folder);
        out.at(2, 0, "CPF            Nome                                      Tempo  Vlr.Tempo    Area   Vlr.Area"
                     "      Calculado        Cobrar");
        out.at(3, 0, std::string(130, '-'));
        row = 4;
    };
    heading();
    int done = 0, not_done = 0;
    double sum_time = 0, sum_time_cost = 0, sum_size = 0, sum_size_cost = 0, sum_cost = 0, sum_fee = 0;
    reg.set_order(2);
    for (reg.go_top(); !reg.eof(); reg.skip()) {
        const double tem = reg.get("TEM_USO").number(), tam = reg.get("TAM_USO").number();
        const double time_cost = tem / 60.0 * merge.VAL_SEG, size_cost = tam / 1000.0 * merge.VAL_BYTE;
        const double cost = tem != 0 ? std::max(time_cost + size_cost, merge.VAL_MIN) : 0.0;
        const double fee = reg.get("VALOREC").number();
        if (tem != 0) ++done;
        else ++not_done;
        sum_time += tem;
        sum_time_cost += time_cost;
        sum_size += tam;
        sum_size_cost += size_cost;
        sum_cost += cost;
        sum_fee += fee;
        if (row >= r.settings.NROLINHAS) {
            out.eject();
            heading();
        }
        out.at(row++, 0, transform(reg.get("CPF"), "@R 999.999.999-99") + " " +
                             pad_right(trim(reg.get("NOMECONTR").text()), 40) + STR(tem, 8) + money(time_cost) + STR(tam, 8) +
                             money(size_cost) + money(cost) + money(fee));
    }
    const int total = done + not_done;
    const double n = total > 0 ? double(total) : 1.0;
    out.at(row + 1, 0, pad_right("MEDIAS.......", 56) + STR(sum_time / n, 8) + money(sum_time_cost / n) +
                           STR(sum_size / n, 8) + money(sum_size_cost / n) + money(sum_cost / n) + money(sum_fee / n));
    out.at(row + 3, 0, "Declaracoes:Feitas     Nao     Total");
    out.at(row + 4, 0, "            " + STR(done, 6) + STR(not_done, 8) + STR(total, 10) + std::string(1, reports::kNormal));
    c.QLIN = row + 5;
    reg.set_order(order);
    reg.go_to(at);
}

void FAZ_ETI(reports::PrintRun& r, reports::PageContext& c, int& labels_on_page) {
    store::Table* reg = register_record(r);
    if (!reg) return;
    // Labels of 9 lines, 60 lines a page (the text printer's sheet of labels).
    constexpr int kLabelLines = 9, kPageLines = 60;
    constexpr int kPerPage = kPageLines / kLabelLines;
    reports::PrintFile& out = r.file;
    if (labels_on_page >= kPerPage || (labels_on_page == 0 && (out.row() > 0 || out.col() > 0))) {
        out.eject();
        labels_on_page = 0;
    }
    const int top = labels_on_page * kLabelLines;
    out.at(top, 0, std::string("Declaracao de ajuste anual 20") + year::CANOATUAL);
    out.at(top + 1, 0, std::string("Ano-Calendario 20") + year::CANOANTER);
    out.at(top + 3, 0, substr(CONVCAR(trim(reg->get("NOMECONTR").text())), 0, 40));
    out.at(top + 4, 0, "CPF: " + transform(reg->get("CPF"), "@R 999.999.999-99"));
    ++labels_on_page;
    c.QLIN = top + 5;
}

bool OfficeReports::prepare(reports::PrintRun& r) {
    fees_printed_ = false;
    labels_on_page_ = 0;
    if (r.sel.QUEIMP == 8) return PEGA_CARTA(r, folder_, letter_name, letter_);
    return true;
}

void OfficeReports::print_page(reports::PrintRun& r, reports::PageContext& c, int page) {
    if (page == 8) {
        r.status("Imprimindo a carta.");
        (void)IMPR_MAIL(r, c, letter_, merge_);
    } else if (page == 11) {
        // The list covers the whole folder: once a run.
        if (fees_printed_) return;
        fees_printed_ = true;
        FAZ_PRECO(r, c, merge_);
    } else if (page == 13) {
        FAZ_ETI(r, c, labels_on_page_);
    }
}

}  // namespace tarvo::utilities
