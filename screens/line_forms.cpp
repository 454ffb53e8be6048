// Alt+= in the income lists: the whole line as a form, two fields a row, read again and
// again until Esc. Every field is written to the line as it is accepted.
#include <functional>
#include <utility>

#include "core/numbers.h"
#include "core/operator.h"
#include "core/picture.h"
#include "entry/cell_edit.h"
#include "screens/declaration_lists.h"
#include "core/ids.h"
#include "screens/list_rules.h"
#include "entry/lookups.h"
#include "model/declaration.h"
#include "model/income_items.h"
#include "store/table.h"
#include "tax/annual.h"
#include "tax/payment_limits.h"
#include "tax/rra.h"
#include "tax/year_tables.h"
#include "ui/colors.h"
#include "ui/get.h"
#include "ui/read.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo {

using namespace rules;

namespace {

constexpr const char* kFormAmount = "@Ez 999,999,999.99";

// One entry of a line form: a field with its label, or a heading across the form
// (`field` empty), or a label with a value only shown (`shown`).
struct FormItem {
    std::string label;
    std::string field;
    std::string mask = kFormAmount;
    std::function<bool(Value&)> check;  // after the value is written; false puts the former value back
    std::function<bool()> when;         // the field is asked while true
    bool shown = false;
    bool wide = false;  // takes a whole row
};

FormItem item(const char* label, const char* field, std::function<bool(Value&)> check = {}) {
    return FormItem{cp(label), field, kFormAmount, std::move(check), {}, false, false};
}

// An income item's field, labelled as the income-item catalogue says.
FormItem item(const char* field, std::function<bool(Value&)> check = {}) {
    const model::IncomeItem* income = model::income_item_of_field(field);
    return item(income && income->line_label ? income->line_label : field, field, std::move(check));
}

FormItem heading(const char* text) { return FormItem{cp(text), "", "", {}, {}, false, true}; }

class LineForm {
public:
    LineForm(ListEditor& ed, std::string title, std::vector<FormItem> items)
        : ed_(ed), ui_(ed.env.ui), title_(std::move(title)), items_(std::move(items)) {}

    // Reads the form until Esc, starting on the field of `start_field`.
    void run(const std::string& start_field) {
        layout();
        Screen& s = ui_.screen;
        const Screen::Region saved = s.save(top_, kLeft, bottom_, kRight);
        const std::uint8_t attr = color_attr(ui_.state.COR_SAY, 0x70);
        s.fill(top_, kLeft, bottom_, kRight, ' ', attr);
        draw_box(s, top_, kLeft, bottom_, kRight, attr);
        s.write(top_, kLeft + 2, " " + trim(title_).substr(0, 60) + " ", attr);
        for (const Placed& p : placed_) s.write(p.row, p.label_col, items_[p.item].label, attr);
        paint_shown();
        std::vector<Get> gets;
        std::vector<std::size_t> of_get;
        int start = 0;
        for (const Placed& p : placed_) {
            const FormItem& it = items_[p.item];
            if (it.field.empty() || it.shown) continue;
            if (it.field == start_field) start = int(gets.size());
            gets.push_back(make_get(p, it));
            of_get.push_back(p.item);
        }
        ReadOptions o;
        o.start = start;
        o.confirm = !ui_.state.auto_advance;
        for (;;) {
            const ReadResult r = READ(ui_, gets, o);
            if (r.escaped || r.last_key == 0) break;
            o.start = 0;
        }
        s.restore(saved);
    }

private:
    static constexpr int kLeft = 1, kRight = 78;
    struct Placed {
        std::size_t item;
        int row, label_col, field_col;
    };

    void layout() {
        int rows = 0;
        bool half = false;
        for (const FormItem& it : items_) {
            if (it.wide || it.field.empty()) {
                rows += 1;
                half = false;
            } else if (!half) {
                rows += 1;
                half = true;
            } else {
                half = false;
            }
        }
        top_ = std::max(1, (Screen::kRows - rows - 2) / 2);
        bottom_ = top_ + rows + 1;
        int row = top_;
        half = false;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const FormItem& it = items_[i];
            if (it.wide || it.field.empty()) {
                ++row;
                half = false;
                placed_.push_back({i, row, kLeft + 2, kLeft + 2 + std::max(17, int(it.label.size()) + 1)});
                continue;
            }
            if (!half) {
                ++row;
                placed_.push_back({i, row, kLeft + 2, kLeft + 19});
                half = true;
            } else {
                placed_.push_back({i, row, kLeft + 39, kLeft + 56});
                half = false;
            }
        }
    }

    Get make_get(const Placed& p, const FormItem& it) {
        const std::string field = it.field;
        Var var([this, field] { return ed_.value(field); },
                [this, field](const Value& v) {
                    // Written at once, so that the checks see the line as typed. A write refused
                    // (the lock tells the operator) refuses the field below: the value typed
                    // stays in it for another Enter.
                    refused_ = value_differs(v, ed_.value(field)) && !ed_.F_TROCA(field, v);
                    ed_.sync_table();
                });
        Get g(p.row, p.field_col, std::move(var), it.mask);
        if (const store::FieldDef* f = ed_.field_def(field)) {
            g.width = std::min(f->length, 18);
            g.decimals = f->decimals;
        }
        auto check = it.check;
        g.valid = [this, check, field](Get& get) {
            if (std::exchange(refused_, false)) return false;
            Value v = ed_.value(field);
            if (check && !check(v)) return false;
            if (value_differs(v, ed_.value(field)) && !ed_.F_TROCA(field, v)) return false;
            ed_.sync_table();
            get.update_buffer();
            paint_shown();
            return true;
        };
        if (it.when) {
            auto when = it.when;
            g.when = [when](Get&) { return when(); };
        }
        return g;
    }

    void paint_shown() {
        const std::uint8_t attr = color_attr(ui_.state.COR_SAY, 0x70);
        for (const Placed& p : placed_) {
            const FormItem& it = items_[p.item];
            if (it.shown) ui_.screen.write(p.row, p.field_col, transform(ed_.value(it.field), it.mask), attr);
        }
    }

    ListEditor& ed_;
    Ui& ui_;
    std::string title_;
    std::vector<FormItem> items_;
    std::vector<Placed> placed_;
    int top_ = 1, bottom_ = 23;
    bool refused_ = false;  // the value just typed could not be written
};

bool illness_note(ListEditor& ed, const char* other, const std::initializer_list<const char*>& lines) {
    if (to_cents(number(ed, other)) != 0) ed.op().message(message(lines));
    return true;
}

}  // namespace

ListKey income_line_form(ListEditor& ed) {
    if (text(ed, "I1_2").empty()) {
        ed.op().error("Preencha o nome da fonte pagadora antes de usar esse recurso!");
        return ListKey::Continue;
    }
    const bool dependants = ed.def.OPC == 2;
    std::vector<FormItem> items = {
        item("Rendimentos", "I1_4",
             [&ed](Value& v) {
                 return to_cents(v.number()) == 0 ||
                        illness_note(ed, "I1_18",
                                     {"ATENÇÃO! Já existe nessa linha valor na aposentadoria por moléstia grave",
                                      "Lance o rendimento tributado em uma nova linha separada da moléstia grave.",
                                      "Isso é necessario porque o 13ro recebido por moléstia grave será somado no",
                                      " rendimento isento, o que não é feito no rendimento tributado"});
             }),
        item("Previdência", "I1_6"),
        item("IR retido fonte", "I1_5"),
        FormItem{"CNPJ/CPF", "I1_3", "@s18",
                 [&ed](Value& v) {
                     std::string text = trim(v.text());
                     if (!CPFCGC1(ed.op(), text, false)) return false;
                     v = Value(text);
                     return true;
                 },
                 {}, false, false},
        item("13ro Salário", "I1_7"),
        item("IR do 13ro", "I1_39"),
        heading("------------ RENDIMENTOS ISENTOS E NAO TRIBUTAVEIS -----------"),
        item("I1_29"),
        item("I1_30"),
        item("I1_15"),
        item("I1_17",
             [&ed, dependants](Value& v) {
                 v = Value(tax::LIMIT3(ed.d, v.number(), 1, dependants ? text(ed, "I1_8") : std::string()));
                 return true;
             }),
        item("I1_18",
             [&ed](Value& v) {
                 return to_cents(v.number()) == 0 ||
                        illness_note(ed, "I1_4",
                                     {"ATENÇÃO! Já existe um lançamento nessa linha no rendimento tributavével.",
                                      "Lance o valor da moléstia grave em uma nova linha separada desse rendimento.",
                                      "Isso é necessario porque o 13ro recebido por moléstia grave será somado no",
                                      " rendimento isento, o que não é feito no rendimento tributado"});
             }),
        item("I1_16"),
        item("I1_23"),
        item("I1_31"),
        item("I1_24"),
        item("I1_13"),
        item("I1_14"),
        item("I1_26"),
        item("I1_27"),
        item("I1_28"),
        item("I1_9"),
        item("I1_37"),
        item("Exig. Suspensa", "I1_19"),
        item("Depo. Judicial", "I1_20"),
        heading("------------ TRIBUTADOS EXCLUSIVAMENTE NA FONTE --------------"),
        item("I1_38"),
        item("I1_32"),
        item("I1_33"),
        item("I1_34"),
        FormItem{cp("Descrição Outros"), "I1_35", "@s45", {}, {}, false, true},
    };
    if (dependants)
        items.push_back(FormItem{"CPF dependente", "I1_8", kCpf, [&ed](Value& v) { return VE_RELDEP(ed, v, 1); }, {},
                                 false, true});
    LineForm form(ed, text(ed, "I1_2"), std::move(items));
    form.run(ed.EDI_CAMPO());
    income_totals(ed);
    ed.redraw();
    return ListKey::Continue;
}

ListKey rra_line_form(ListEditor& ed) {
    if (text(ed, "I1_2").empty()) {
        ed.op().error("Preencha o nome da fonte pagadora antes de usar esse recurso!");
        return ListKey::Continue;
    }
    auto recompute = [&ed](Value&) {
        tax::CALC_RAA(ed.d);
        ed.sync_table();
        return true;
    };
    std::vector<FormItem> items = {
        item("Rendimentos", "I1_4", recompute),
        item("Previdência", "I1_6", recompute),
        item("IR retido fonte", "I1_5", recompute),
        FormItem{"CNPJ/CPF", "I1_3", "@s18", [&ed](Value& v) { return payer_document(ed, v); }, {}, false, false},
        item("Pensão Judicial", "I1_12", recompute),
        FormItem{"CPF Alimentando", "I1_22", kCpf, [&ed](Value& v) { return VE_RELDEP(ed, v, 2); },
                 [&ed] { return to_cents(number(ed, "I1_12")) != 0; }, false, false},
        FormItem{"P.Isenta 65 anos", "I1_17", kFormAmount,
                 [&ed](Value& v) {
                     tax::VERAA(ed.d, v.number());
                     ed.sync_table();
                     v = ed.value("I1_17");
                     return true;
                 },
                 [&ed] {
                     if (to_cents(number(ed, "I1_17")) != 0)
                         ed.op().message(message({"A insenção dos proventos de aponsentadoria com 65 anos ou",
                                                  " mais, até o limite de    1903.98, aplica-se apenas se o  ",
                                                  "contribuinte optar pela tributação Anual. Na tributação  ",
                                                  "Exclusiva o valor será somado ao Rendimento tributável"}));
                     return true;
                 },
                 false, false},
        FormItem{cp("Mês recebimento"), "I1_36", "@99", [&ed](Value& v) { return month_of_receipt(ed, v); }, {}, false,
                 false},
        FormItem{"Ajuste Anual   Exclus.Fonte", "TIPOCR", "@!",
                 [&ed](Value& v) {
                     const std::string o = UPPER(trim(v.text()));
                     const char letter = o.empty() ? ' ' : o[0];
                     tax::VER_APOSRAA(ed.d, letter);
                     ed.sync_table();
                     v = ed.value("TIPOCR");
                     return letter == 'S' || letter == 'N';
                 },
                 {}, false, true},
        FormItem{"Quant. de meses", "I1_21", "@z 999.9", recompute, [&ed] { return text(ed, "TIPOCR") == "N"; }, false,
                 false},
        FormItem{"Total Tributado", "I1_25", kFormAmount, {}, {}, true, false},
        FormItem{"Imposto Devido", "I1_20", kFormAmount, {}, {}, true, false},
    };
    if (ed.def.OPCIR_1 == 14)
        items.push_back(FormItem{"CPF dependente", "I1_8", kCpf, [&ed](Value& v) { return VE_RELDEP(ed, v, 1); }, {},
                                 false, true});
    LineForm form(ed, text(ed, "I1_2"), std::move(items));
    form.run(ed.EDI_CAMPO());
    tax::CALC_RAA(ed.d);
    ed.sync_table();
    income_totals(ed);
    ed.redraw();
    return ListKey::Continue;
}

}  // namespace tarvo
