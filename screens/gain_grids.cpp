#include "screens/gain_grids.h"

#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "core/year.h"
#include "entry/form.h"
#include "entry/memory_grid.h"
#include "screens/forms.h"
#include "tax/gain_receipts.h"
#include "tax/gain_rules.h"
#include "ui/keys.h"
#include "ui/prompts.h"

namespace tarvo {

namespace {

using tax::MonthField;

constexpr int kTotalRow = 12;
constexpr const char* kRate = "@EZ 9999.9999";
constexpr const char* kDay = "@z 99";

// ---------------------------------------------------------------- the receipts

GridColumn receipt_column(const tax::Gain& g, MonthField f) {
    switch (f) {
        case MonthField::VAL_TRI: return {cp("Ganho tributável"), kMoney, 16};
        case MonthField::IMP_DEV: return {"Imposto devido", kMoney, 15};
        case MonthField::DIA_REC: return {"Dia", kDay, 0};
        case MonthField::REC_MES: return {"Valor recebido", kMoney, 15};
        case MonthField::REC_USA: return {"Recebido US$", kMoney, 15};
        case MonthField::VAL_USA: return {cp("Cotação US$"), kRate, 11};
        case MonthField::IMP_PAG: return {"Imposto pago", kMoney, 15};
        case MonthField::IMP_LEI: return {g.abroad() ? "Imp.pago exterior" : "Imposto retido", kMoney, 17};
        case MonthField::VAL_COR: return {g.abroad() ? "Corretagem US$" : "Corretagem", kMoney, 15};
        case MonthField::VAL_A31: return {cp("Aplic.outro imóvel"), kMoney, 18};
    }
    return {"", kMoney, 15};
}

// The grid's cells from the gain's months, and the total row.
void fill_receipts(MemoryGrid& grid, const tax::Gain& g, const std::vector<MonthField>& cols) {
    const auto totals = tax::TOTALIZA(g);
    for (std::size_t c = 0; c < cols.size(); ++c) {
        const int col = int(c) + 1;
        for (int m = 1; m <= 12; ++m) grid.at(m - 1, col) = Value(tax::month_field(g.r, cols[c], m));
        // Days and dollar rates add up to nothing.
        const bool summed = cols[c] != MonthField::DIA_REC && cols[c] != MonthField::VAL_USA;
        grid.at(kTotalRow, col) = Value(summed ? totals[std::size_t(cols[c])] : 0.0);
    }
}

// The confirmation window of an amount received: the brokerage, the applied amount and the tax
// paid of the month, proposed; Esc leaves the month as it was computed.
void confirm_receipt(FormEnv& fe, const tax::GainEnv& e, tax::Gain& g, int month, const tax::ReceiptProposal& p) {
    const double amount = tax::month_field(g.r, g.abroad() ? MonthField::REC_USA : MonthField::REC_MES, month);
    std::string title = "Parcela de " + trim(TRAZ_MES(month)) + " R$ " + tax::gain_money(amount);
    if (g.earlier_year())
        title += " - recebido antes de " + std::to_string(year::NANOANTER) + " R$ " +
                 tax::gain_money(std::max(g.r.VAL_ANTE - g.r.VAL_DIFE, 0.0));
    Value brokerage(p.brokerage), applied(p.applied), paid(tax::month_field(g.r, MonthField::IMP_PAG, month));
    for (;;) {
        std::vector<EntryField> fields;
        std::string broker_prompt = "Corretagem";
        if (g.earlier_year()) broker_prompt += " (anterior R$ " + tax::gain_money(g.r.CORR_ANTE) + ")";
        fields.push_back({broker_prompt, &brokerage, kMoney, cp("Corretagem a abater nessa parcela")});
        if (p.applied_allowed) {
            std::string prompt = cp("Aplicado em outro imóvel");
            if (g.earlier_year()) prompt += " (anterior R$ " + tax::gain_money(g.r.APLI_ANTE) + ")";
            fields.push_back({prompt, &applied, kMoney, cp("Valor aplicado na compra de outro imóvel residencial")});
        }
        fields.push_back({cp("Imposto pago no mês"), &paid, kMoney, ""});
        if (!entry_dialog(fe.ui, title, fields)) return;
        if (!tax::CONF_LIM(e, g, month, brokerage.number())) continue;
        if (p.applied_allowed) tax::applied_notice(e, g, month, applied.number());
        tax::accept_receipt(e, g, month, brokerage.number(), p.applied_allowed ? applied.number() : 0.0, paid.number());
        tax::tax_paid_notice(e, g, month, paid.number());
        return;
    }
}

// ---------------------------------------------------------------- the cost lots

struct LotColumn {
    std::string field;  // of the cost-lot record
    GridColumn column;
    bool typed = true;
};

std::vector<LotColumn> lot_columns(const tax::Gain& g) {
    if (g.kind() == tax::GAIN_HOLDING || g.kind() == tax::GAIN_CURRENCY) {
        std::vector<LotColumn> c = {{"TIPO_OPER", {"Mov", "9", 3}}};
        if (g.kind() == tax::GAIN_HOLDING) c.push_back({"TIPO_ACAO", {"Tipo", "9", 4}});
        c.push_back({"LOTE", {"Lote", "@S18", 18}, false});
        c.push_back({"DATA_CUST", {"Data", "@D", 10}});
        c.push_back({"MOV_ACAO", {"Quantidade", "@Ez 999,999,999.99", 14}});
        c.push_back({"VALOR_CUST", {"Valor", kMoney, 15}});
        c.push_back({"CM_PONDER", {cp("Custo médio"), "@Ez 9,999,999.999999", 16}, false});
        return c;
    }
    std::vector<LotColumn> c = {{"DATA_CUST", {"Data", "@D", 10}}, {"VALOR_CUST", {"Valor", kMoney, 15}}};
    if (g.kind() == tax::GAIN_PROPERTY) {
        c.push_back({"PER_RED", {"% Lei 7.713", "999", 11}, false});
        c.push_back({"PER_CUST", {"% do custo", "@E 999.999999", 11}, false});
    }
    return c;
}

// A lot nothing was typed in.
bool blank_lot(const tax::CostLot& l) {
    return to_cents(l.r.VALOR_CUST) == 0 && to_cents(l.r.MOV_ACAO) == 0 && l.r.DATA_CUST.empty() &&
           int(l.r.TIPO_OPER) == 0;
}

}  // namespace

void receipts_grid(FormEnv& fe, const tax::GainEnv& e, tax::Gain& g) {
    const std::vector<MonthField> cols = tax::receipt_columns(g);
    std::vector<GridColumn> columns = {{cp(" Mês "), "@s10", 10}};
    for (MonthField f : cols) columns.push_back(receipt_column(g, f));
    MemoryGrid grid("REC_GANHO", columns, 13);
    grid.frozen = 1;
    grid.start_column = 4;  // the amount received
    grid.top = 2;
    grid.bottom = 20;
    grid.left = 1;
    grid.right = 78;
    grid.title = cp("Recebimentos de ") + std::to_string(year::NANOANTER) + " - Ganho " + std::to_string(int(g.r.BEM_NRO));
    grid.hint = cp("Enter=Digita  Esc=Encerra as parcelas");
    grid.enter_moves_down = false;
    for (int m = 1; m <= 12; ++m) grid.at(m - 1, 0) = Value(TRAZ_MES(m));
    grid.at(kTotalRow, 0) = Value(std::string("Total"));
    fill_receipts(grid, g, cols);
    grid.editable = [&cols](const MemoryGrid&, int row, int col) {
        return row < kTotalRow && col >= 1 && tax::receipt_typed(cols[std::size_t(col - 1)]);
    };
    grid.recompute = [&](MemoryGrid& gr, int row, int col, const Value&) {
        const int month = row + 1;
        const MonthField f = cols[std::size_t(col - 1)];
        if (!tax::receipt_cell(e, g, month, f, gr.at(row, col).number())) return false;
        if ((f == MonthField::REC_MES || f == MonthField::REC_USA) && to_cents(gr.at(row, col).number()) != 0) {
            const tax::ReceiptProposal p = tax::PEGA_VALOR(e, g, month);
            if (p.proposed) confirm_receipt(fe, e, g, month, p);
        }
        fill_receipts(gr, g, cols);
        return true;
    };
    MBROWSE(fe.ui, grid);
    tax::close_receipts(e, g);
    tax::SOMADIFE(g);
}

void lots_grid(FormEnv& fe, const tax::GainEnv& e, tax::Gain& g, tax::CostLots& lots) {
    const std::vector<LotColumn> cols = lot_columns(g);
    std::vector<GridColumn> columns;
    for (const LotColumn& c : cols) columns.push_back(c.column);
    // The lots and blank rows for new ones.
    tax::CostLots rows = lots;
    rows.resize(std::max<std::size_t>(lots.size() + 10, 15));
    MemoryGrid grid("CUSTOS", columns, int(rows.size()));
    grid.top = 3;
    grid.bottom = 21;
    grid.left = 1;
    grid.right = 78;
    grid.title = cp("Aquisição parcelada - Ganho ") + std::to_string(int(g.r.BEM_NRO));
    grid.hint = cp("Enter=Digita  Del=Exclui o lançamento  Esc=Encerra");
    grid.enter_moves_down = false;
    tax::GainEnv quiet = e;
    quiet.op = nullptr;
    // The lots typed so far, in row order, and the rows they came from.
    std::vector<std::size_t> from;
    const auto live = [&] {
        tax::CostLots out;
        from.clear();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!blank_lot(rows[i])) {
                out.push_back(rows[i]);
                from.push_back(i);
            }
        return out;
    };
    const auto fill = [&](MemoryGrid& gr) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t c = 0; c < cols.size(); ++c) gr.at(int(i), int(c)) = rows[i].r.get(cols[c].field);
    };
    // The chain over the lots typed, their computed columns back in the rows.
    const auto recompute = [&] {
        tax::CostLots typed = live();
        tax::compute_gain(quiet, g, typed);
        for (std::size_t k = 0; k < typed.size(); ++k) rows[from[k]] = typed[k];
    };
    fill(grid);
    grid.editable = [&cols](const MemoryGrid&, int, int col) { return cols[std::size_t(col)].typed; };
    grid.recompute = [&](MemoryGrid& gr, int row, int col, const Value&) {
        tax::CostLot lot = rows[std::size_t(row)];
        const std::string& field = cols[std::size_t(col)].field;
        const Value typed = gr.at(row, col);
        if (!tax::VER_GAN(e, g, lot, field, typed)) return false;
        if (!lot.r.set(field, typed)) return false;
        rows[std::size_t(row)] = lot;
        recompute();
        fill(gr);
        return true;
    };
    grid.keys[keys::kDel] = [&](GridView& v) {
        const std::size_t row = std::size_t(v.row());
        if (row < rows.size() && !blank_lot(rows[row])) {
            const std::uint32_t recno = rows[row].recno;
            rows[row] = tax::CostLot{};
            rows[row].recno = recno;
            recompute();
            fill(grid);
        }
        return GridKey::Continue;
    };
    MBROWSE(fe.ui, grid);
    lots = live();
    tax::compute_gain(e, g, lots);
}

}  // namespace tarvo
