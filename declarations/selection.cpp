#include "declarations/selection.h"

#include <algorithm>
#include <filesystem>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "declarations/client_lists.h"
#include "declarations/held_work.h"
#include "declarations/journal.h"
#include "declarations/loader.h"
#include "declarations/saver.h"
#include "core/ids.h"
#include "entry/pick_list.h"
#include "tax/late_charges.h"
#include "tax/year_tables.h"
#include "ui/dialog.h"
#include "ui/get.h"
#include "ui/keys.h"
#include "ui/messages.h"
#include "ui/msgbox.h"
#include "ui/read.h"
#include "ui/statusbar.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo::declarations {
namespace {

using store::Table;

constexpr int kFormTop = 7, kFormLeft = 6, kFormBottom = 13, kFormRight = 73;
constexpr int kCpfRow = 9, kNameRow = 11;
constexpr int kCpfCol = 30, kNameCol = 15;

std::string digits(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out.push_back(c);
    return out;
}

// The bottom line of the selection, the whole row: a longer line left by the command
// before must not show through.
std::string key_line(int command) {
    if (command == 11) return pad_right("F1=Nome F2=CPF F3=Stat F4=Rec F5=Corr F6=Det F7=Pasta F8=RUX F11=Pen", 80);
    return pad_right("F1=Nome F2=CPF F3=Stat F7=Pasta F8=RUX", 80);
}

// Before the data folder changes: its tables and this terminal's working copies.
void close_declaration_tables(store::Access& access) {
    access.FECHA_PROV();
    for (int n = 1; n <= 21; ++n) access.close(n);
}

Table& register_table(SelectionContext& ctx) {
    // A register that does not open was named by ABREARQ; the area then reads as empty.
    if (!ctx.access.is_open({9, store::Role::Table})) (void)ctx.access.ABERTURA(9);
    return ctx.access.area(9);
}

// The selection form: a framed window with the CPF and the name.
struct SelectionForm {
    explicit SelectionForm(SelectionContext& c) : ctx(c) {
        dialog = &LDLGSHOW(ctx.ui, kFormTop, kFormLeft, kFormBottom, kFormRight, cp("Seleção do Contribuinte"));
        ctx.ui.screen.write(kCpfRow, kFormLeft + 2, "CPF do Contribuinte:", 0x70);
        ctx.ui.screen.write(kNameRow, kFormLeft + 2, "Nome:", 0x70);
        ESCRJAN(ctx.ui, 0, key_line(ctx.command));
    }
    ~SelectionForm() { close_dialog(ctx.ui, *dialog); }
    void show(const std::string& cpf, const std::string& name) {
        ctx.ui.screen.write(kCpfRow, kCpfCol, transform(Value(pad_right(cpf, 11)), "@R 999.999.999-99"), 0x1F);
        ctx.ui.screen.write(kNameRow, kNameCol, pad_right(name, 53), 0x1F);
    }
    SelectionContext& ctx;
    LDialog* dialog;
};

}  // namespace

bool BUSCA_OUTRO(SelectionContext& ctx, std::string& value, bool by_name, std::string* name) {
    if (!ctx.folders) return false;
    const std::string start = ctx.access.settings.data_folder;
    for (const std::string& folder : ctx.folders()) {
        if (folder == start) continue;
        Table t;
        const store::TableDef* def = store::find_table(9);
        const std::string path = store::find_file(Table::table_path(store::join_path(folder, store::declaration_file(9))));
        if (path.empty() || t.open(path, store::OpenMode::Shared) != store::OpenStatus::Ok) continue;
        bool hit = false;
        for (t.go_top(); !t.eof() && !hit; t.skip()) {
            const std::string field = by_name ? UPPER(trim(t.get("NOMECONTR").text())) : trim(t.get("CPF").text());
            hit = by_name ? field.rfind(UPPER(trim(value)), 0) == 0 : field == trim(value);
            if (hit) {
                if (name) *name = trim(t.get("NOMECONTR").text());
                if (by_name) value = trim(t.get("CPF").text());
            }
        }
        (void)def;
        if (hit) {
            t.close();
            close_declaration_tables(ctx.access);
            if (ctx.change_folder && ctx.change_folder(folder)) return true;
            return false;
        }
    }
    if (name) name->clear();
    return false;
}

bool BNOME2(SelectionContext& ctx, std::string& name, std::string& cpf) {
    const std::string wanted = UPPER(trim(name));
    if (wanted.empty()) return false;
    Table& t = register_table(ctx);
    if (!t.is_open()) return false;
    const std::size_t saved = t.order();
    t.set_order(2);  // UPPER(NOMECONTR)
    const bool exact = t.seek(Value(pad_right(wanted, 53))) && UPPER(trim(t.get("NOMECONTR").text())) == wanted;
    bool taken = exact;
    if (!exact) {
        t.seek(Value(wanted), true);
        if (t.eof()) t.go_bottom();
        ClientLists lists(ctx.ui, ctx.access);
        taken = GERAL(lists, 1, 0);
    }
    if (taken && !t.eof()) {
        cpf = trim(t.get("CPF").text());
        name = trim(t.get("NOMECONTR").text());
    }
    t.set_order(saved);
    return taken;
}

bool GET_CODIGO(SelectionContext& ctx, std::string& cpf, std::string& name) {
    Ui& ui = ctx.ui;
    Operator& op = ctx.access.op();
    SelectionForm form(ctx);
    std::string cpf_value = pad_right(cpf, 11);
    std::string name_value = pad_right(name, 53);
    form.show(cpf_value, name_value);

    std::vector<Get> gets;
    gets.emplace_back(kCpfRow, kCpfCol, Var(cpf_value), "@R 999.999.999-99");
    gets.back().valid = [&](Get& g) {
        const std::string typed = g.buffer_value() ? digits(g.buffer_value()->text()) : "";
        if (typed.empty()) {
            name_value = std::string(53, ' ');
            form.show("", name_value);
            return true;
        }
        return VAL_CPF(op, typed, true, 1, &name_value);
    };
    gets.emplace_back(kNameRow, kNameCol, Var(name_value), "@!");
    gets.back().when = [&](Get&) { return trim(cpf_value).empty(); };
    gets.back().valid = [&](Get& g) {
        std::string typed = g.buffer_value() ? g.buffer_value()->text() : "";
        if (trim(typed).empty()) return false;
        std::string found_cpf;
        if (!BNOME2(ctx, typed, found_cpf) && !BUSCA_OUTRO(ctx, typed, true, &typed)) return false;
        if (found_cpf.empty()) found_cpf = typed;  // found in another folder: the value is the CPF
        cpf_value = pad_right(found_cpf, 11);
        name_value = pad_right(found_cpf == typed ? name_value : typed, 53);
        g.set_buffer_value(Value(name_value));
        form.show(cpf_value, name_value);
        return true;
    };

    // The keys of the selection screen: pick lists and the other services.
    ClientLists lists(ui, ctx.access);
    lists.show_client = [&] { form.show(lists.CPF, lists.NOMECONTR); };
    lists.MOS_PEND = [&] { MOS_PEND(ctx, lists.CPF.empty() ? trim(cpf_value) : lists.CPF); };
    const auto take = [&](bool chosen) {
        if (!chosen) return;
        cpf_value = pad_right(lists.CPF, 11);
        name_value = pad_right(lists.NOMECONTR, 53);
        form.show(cpf_value, name_value);
        if (ui.active_get) ui.active_get->update_buffer();
        ui.input.push_front(keys::kEnter);
    };
    std::vector<int> bound;
    const auto bind = [&](int key, std::function<void()> action) {
        ui.input.push_key(key, [action](int) { action(); });
        bound.push_back(key);
    };
    bind(keys::kF1, [&] { take(GERAL5(lists)); });
    bind(keys::kF2, [&] { take(GERAL1(lists)); });
    bind(keys::kF3, [&] { take(GERAL4(lists)); });
    bind(keys::kF7, [&] {
        const std::string folder = MOS_DIR(ui, ctx.access);
        if (!folder.empty() && ctx.change_folder) {
            close_declaration_tables(ctx.access);
            ctx.change_folder(folder);
        }
        ESCRJAN(ui, 0, key_line(ctx.command));
    });
    bind(keys::kF8, [&] { take(SO_RUX(lists)); });
    if (ctx.command == 11) {
        bind(keys::kF4, [&] {
            Declaration d(ctx.access);
            DeclarationSession s(d, ctx.settings, ctx.hooks);
            if (!DIRETO(s)) return;
            ctx.recover_cpf = d.reg.CPF;
            lists.CPF = trim(d.reg.CPF);
            lists.NOMECONTR = trim(d.reg.NOMECONTR);
            take(true);
        });
        bind(keys::kF5, [&] { IMPCORRIG(ctx); });
        bind(keys::kF6, [&] {
            Table& t = register_table(ctx);
            const std::string typed = ui.active_get && ui.active_get->buffer_value() ? digits(ui.active_get->buffer_value()->text()) : "";
            if (t.is_open() && (typed.size() != 11 || t.seek(Value(typed))) && !t.eof()) MOS_DETAL(ui, t);
        });
        bind(keys::kF11, [&] {
            const std::string typed = ui.active_get && ui.active_get->buffer_value() ? digits(ui.active_get->buffer_value()->text()) : "";
            MOS_PEND(ctx, typed);
        });
    }
    // A CPF typed to its end waits for Enter, as the declaration's fields do: the Enter
    // typed after it cannot answer the question that may follow.
    ReadOptions o;
    o.confirm = !ui.state.auto_advance;
    const ReadResult r = READ(ui, gets, o);
    for (int key : bound) ui.input.pop_key(key);
    if (r.escaped || digits(cpf_value).size() != 11) return false;
    cpf = digits(cpf_value);
    name = trim(name_value);
    return true;
}

void MOS_PEND(SelectionContext& ctx, const std::string& cpf) {
    Operator& op = ctx.access.op();
    if (!ctx.access.ABERTURA(11)) {
        op.error("Terminal com esse nro aberto em outro local");
        return;
    }
    Table& notes = ctx.access.area(11);
    // The list is built in a copy of its own, apart from this terminal's declaration copies:
    // they may hold an interrupted declaration's notes, which F4 brings back.
    store::Access scratch(op);
    scratch.settings = ctx.access.settings;
    scratch.settings.work_folder = store::join_path(ctx.access.settings.work_folder, "PENDENC");
    std::error_code ec;
    std::filesystem::create_directories(scratch.settings.work_folder, ec);
    if (!scratch.open_working_copy(11)) {
        ctx.access.close(11);
        op.error("Terminal com esse nro aberto em outro local");
        return;
    }
    Table& copy = scratch.copy(11);
    copy.zap();
    int count = 0;
    if (notes.seek(Value(cpf)))
        for (; !notes.eof() && trim(notes.get("CPF").text()) == cpf; notes.skip()) {
            if (!copy.append_blank()) break;
            for (std::size_t i = 0; i < notes.field_count(); ++i) copy.put(notes.field(i).name, notes.get(i));
            copy.commit();
            ++count;
        }
    ctx.access.close(11);
    if (count == 0) {
        op.message(cp("Não existem pendências nesse CPF\nou a declaração ainda não foi processada"));
    } else {
        PickList list;
        list.title = cp("Pendências do CPF ") + transform(Value(cpf), "@R 999.999.999-99");
        list.columns = {browse_column(cp("Avisos e notas"), "OBSERV", "@S75", 75)};
        list.start_at_top = true;
        HBROWSE(ctx.ui, scratch, copy, list);
    }
    scratch.close_all();
}

void IMPCORRIG(SelectionContext& ctx) {
    Operator& op = ctx.access.op();
    std::string latest;
    const tax::SelicRates rates = tax::load_selic(ctx.access, &latest);
    const Date today_date = today();
    const int last = latest.empty() ? 0 : int(VAL(latest));
    const int previous_month = today_date.month() == 1 ? (today_date.year() - 1) * 100 + 12
                                                         : today_date.year() * 100 + today_date.month() - 1;
    if (last == 0 || last / 100 < today_date.year() - (today_date.month() == 1 ? 1 : 0) || last < previous_month) {
        op.message(cp("Atenção! A tabela da Selic não está atualizada.\nAtualize-a para o cálculo ficar correto!"));
        return;
    }
    const double interest = tax::late_charges(tax::DDIAENTRA(), today_date, rates).interest_pct;
    Table& reg = register_table(ctx);
    if (!reg.is_open()) return;
    if (!ctx.access.ABERTURA(44, true) || !ctx.access.is_open({44, store::Role::Table})) {
        op.error(cp("Opção sendo usada em outro terminal"));
        return;
    }
    Table& corr = ctx.access.area(44);
    corr.zap();
    const std::size_t saved = reg.order();
    reg.set_order(0);
    for (reg.go_top(); !reg.eof(); reg.skip()) {
        const double due = reg.get("IMPPGRE").number();
        if (due == 0) continue;
        if (!corr.append_blank()) break;
        corr.put("CPF", reg.get("CPF"));
        corr.put("NOMECONTR", reg.get("NOMECONTR"));
        corr.put("NASCIMENTO", reg.get("NASCIMENTO"));
        corr.put("IMPPGRE", Value(due));
        const double quotas = std::max(1.0, reg.get("QTD_QUOTA").number());
        corr.put("QTD_QUOTA", Value(quotas));
        if (due < 0) {
            corr.put("RESTITU", Value(-due));
            corr.put("CORRIGI", Value(ROUND(-due + -due * interest / 100, 2)));
        } else {
            const double quota = ROUND(due / quotas, 2);
            corr.put("IMPOSTO", Value(quota));
            corr.put("CORRIGI", Value(ROUND(quota + quota * interest / 100, 2)));
        }
        corr.commit();
    }
    reg.set_order(saved);
    PickList list;
    list.title = cp("Imposto ou devolução atualizado. Ctrl Enter acessa a Receita para ver a Restituição.");
    list.columns = {browse_column("Nome do Contribuinte", "NOMECONTR", "@S30", 30),
                    browse_column("CPF", "CPF", "@R 999.999.999-99", 14),
                    browse_column("Imposto", "IMPOSTO", "@EZ 999,999.99", 10),
                    browse_column(cp("Restituição"), "RESTITU", "@EZ 999,999.99", 11),
                    browse_column("Corrigido", "CORRIGI", "@EZ 999,999.99", 10)};
    list.start_at_top = true;
    list.hooks[keys::kCtrlEnter] = [&](Browse&) {
        if (corr.eof()) return BrowseAction::Continue;
        if (!ctx.refund_state) {
            op.status(cp("Comando ainda não disponível nesta versão"));
            return BrowseAction::Continue;
        }
        (void)ctx.refund_state(trim(corr.get("CPF").text()), corr.get("NASCIMENTO").date(), corr.get("RESTITU").number());
        return BrowseAction::Continue;
    };
    corr.set_order(2);
    HBROWSE(ctx.ui, ctx.access, corr, list);
    ctx.access.close(44);
}

namespace {

// Until the declaration menu exists: the declaration's window, Alt+W saves, Esc leaves.
void plain_declaration_window(DeclarationSession& s, Ui& ui) {
    while (!s.screen.LSAI) {
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Normal);
        if (key == keys::kAltW && s.settings.TEMP_SAL < 99) (void)SAL_DEC(s);  // its failures are shown
        if (key == keys::kEsc || key == keys::kAltT) {
            if (SAI_DA_DEC(s, 17) != Leave::Stay) s.screen.LSAI = true;
        }
    }
}

// The open declaration (command 11): its window, the menu, leaving.
AfterClose run_open_declaration(SelectionContext& ctx, DeclarationSession& s) {
    Ui& ui = ctx.ui;
    Declaration& d = s.decl;
    const std::string title = ctx.access.settings.data_folder + " CPF:" + transform(Value(d.reg.CPF), "@R 999.999.999-99") +
                              " - " + trim(d.reg.NOMECONTR);
    LDialog& window = LDLGSHOW(ui, 0, 0, 24, 79, substr(title, 1, 76));
    d.open = true;
    AfterClose after = AfterClose::StillOpen;
    while (after == AfterClose::StillOpen) {
        s.screen.LSAI = false;
        if (ctx.declaration_menu) ctx.declaration_menu(s);
        else plain_declaration_window(s, ui);
        after = close_declaration(s);
    }
    d.open = false;
    close_dialog(ui, window);
    return after;
}

// F4 took up this terminal's interrupted declaration: the data folder it came from becomes
// the current one, so that the work goes back there. False when that folder is gone.
bool go_to_held_folder(SelectionContext& ctx) {
    const std::optional<HeldWork> held = held_here(ctx.access);
    if (!held || held->data_folder.empty() || held->data_folder == ctx.access.settings.data_folder) return true;
    if (!std::filesystem::is_directory(held->data_folder)) {
        ctx.access.op().error("A pasta " + held->data_folder + cp(" da declaração interrompida não foi encontrada."));
        return false;
    }
    close_declaration_tables(ctx.access);
    if (!ctx.change_folder || !ctx.change_folder(held->data_folder)) return false;
    ctx.access.op().status(cp("Declaração interrompida da pasta ") + held->data_folder);
    return true;
}

}  // namespace

void DECLARA(SelectionContext& ctx) {
    Ui& ui = ctx.ui;
    Operator& op = ctx.access.op();
    ctx.access.FECHA_PROV();
    complete_pending_saves(ctx.access);
    std::string cpf = ctx.CPF, name;
    for (;;) {
        ctx.recover_cpf.clear();
        if (!GET_CODIGO(ctx, cpf, name)) break;
        ctx.CPF = cpf;
        // F4 asked for this client's interrupted declaration (not another CPF typed since).
        const bool recover = ctx.recover_cpf == cpf;
        ctx.recover_cpf.clear();
        if (recover && !go_to_held_folder(ctx)) continue;
        Table& reg = register_table(ctx);
        if (!reg.is_open()) break;
        reg.set_order(1);
        bool found = reg.seek(Value(cpf));
        std::string nusuat = found ? reg.get("NUSUAT").text() : "";
        if (found) name = trim(reg.get("NOMECONTR").text());
        if (!found) {
            std::string value = cpf, other_name;
            if (BUSCA_OUTRO(ctx, value, false, &other_name)) {
                Table& there = register_table(ctx);
                found = there.is_open() && there.seek(Value(cpf));
                if (found) {
                    nusuat = there.get("NUSUAT").text();
                    name = other_name;
                }
            } else if (ctx.command == 11) {
                // "Não" is the answer Enter gives: a CPF mistyped creates no client.
                if (AVISOSN(ui, cp(" Esse Contribuinte não está cadastrado  \nem nenhuma das Pastas indicadas. Inclui?"), 2,
                            {}, {}, 1) != "S")
                    continue;
            } else {
                op.error(cp("O contribuinte não foi localizado em nenhum das pastas \nindicadas. Confira o CPF e/ou a lista das pastas   "));
                continue;
            }
        }
        if (ctx.chosen) {
            ctx.access.close(9);
            if (found) ctx.chosen(cpf);
            break;
        }
        if (ctx.command == 61) {
            // Sending one client's declaration: loaded without a claim on it, exported,
            // back to the main menu.
            Declaration d(ctx.access);
            d.reg.CPF = cpf;
            d.reg.NOMECONTR = name;
            DeclarationSession s(d, ctx.settings, ctx.hooks);
            s.command = ctx.command;
            ctx.access.close(9);
            if (INIC_VAR(s, 1, 1)) ctx.hooks.export_declaration(d);
            ctx.access.FECHA_PROV();
            break;
        }
        if (ctx.command != 11 && !ctx.after_load) {
            set_status_text(ui, cp("Comando ainda não disponível nesta versão"));
            break;
        }
        Declaration d(ctx.access);
        d.reg.CPF = cpf;
        d.reg.NOMECONTR = name;
        DeclarationSession s(d, ctx.settings, ctx.hooks);
        s.command = ctx.command;
        if (found && !check_before_load(s, nusuat, recover)) continue;
        if (!found) d.LRECUPERA = recover;
        ctx.access.close(9);
        if (!INIC_VAR(s, 1, found ? 1 : 0)) continue;
        if (ctx.command != 11) {
            // The client is not marked open for these commands: nothing to release.
            ctx.after_load(s);
            ctx.access.FECHA_PROV();
            break;
        }
        const AfterClose after = run_open_declaration(ctx, s);
        ctx.access.FECHA_PROV();
        if (after == AfterClose::MainMenu) break;
        cpf.clear();
        name.clear();
    }
    ctx.access.close(9);
    set_status_text(ui, "");
}

}  // namespace tarvo::declarations
