#include "shell/colours.h"

#include <string>

#include "core/cp850.h"
#include "core/text.h"
#include "shell/program.h"
#include "shell/settings_io.h"
#include "store/record_io.h"
#include "store/table.h"
#include "ui/colors.h"
#include "ui/desktop.h"
#include "ui/messages.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo {

using store::Table;

void CRIACOR(Program& p) {
    if (p.access.ABERTURA(56)) {
        Table& t = p.access.area(56);
        if (t.is_open()) {
            if (!t.seek(Value(p.NUSU))) {
                if (p.access.ADD_REC(t, 5)) {
                    store::CoresRecord d = default_colours();
                    d.NRO_TERM = p.NUSU;
                    store::write_record(t, d);
                    t.unlock();
                }
                t.seek(Value(p.NUSU));
            }
            if (!t.eof()) store::read_record(t, p.cores);
            trim_texts(p.cores);
        }
        p.access.close(56);
    }
    if (p.ui) apply_colours(p.cores, p.ui->state);
}

void GRAVACOR(Program& p) {
    if (p.ui) take_colours(p.ui->state, p.cores);
    if (!p.access.ABERTURA(56)) return;
    Table& t = p.access.area(56);
    if (t.is_open() && t.seek(Value(p.NUSU)) && p.access.REC_LOCK(t, 5)) {
        store::write_record(t, p.cores);
        t.unlock();
    }
    p.access.close(56);
}

namespace {

constexpr int kFooterRow = 23;

// The terminal and the current data folder, on the background's bottom line.
void draw_footer(Program& p) {
    Ui& ui = *p.ui;
    const std::uint8_t head = std::uint8_t(ui.state.COR_TEL2);
    const std::string foot = " Terminal " + p.NUSU + "   Pasta: " + p.config.ROTADOANO;
    ui.screen.fill(kFooterRow, 0, kFooterRow, 79, ' ', head);
    ui.screen.write(kFooterRow, 1, trim_right(substr(foot, 1, 78)), head);
}

}  // namespace

// The main background drawn under every window: the program's name, the year, the terminal.
void draw_background(Program& p) {
    if (!p.ui) return;
    Ui& ui = *p.ui;
    const std::uint8_t back = color_attr(ui.state.COR_ENCH_C, 0x1F);
    ui.screen.fill(0, 0, 24, 79, 0xB0, back);
    const std::string title = cp(" TARVO 2021 - Declaração do IRPF 2021, ano-calendário 2020 ");
    const std::uint8_t head = std::uint8_t(ui.state.COR_TEL2);
    ui.screen.fill(0, 0, 0, 79, ' ', head);
    ui.screen.write(0, CENTER(title), title, head);
    draw_footer(p);
}

void show_data_folder(Program& p) {
    if (p.ui && !p.ui->desktop->covers_row(kFooterRow)) draw_footer(p);
}

}  // namespace tarvo
