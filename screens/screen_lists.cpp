// The item lists as the declaration's screens open them: the list engine's EDITA with the
// state the lists keep while the declaration is open, the declaration's Alt+T and the
// place a notice or a finding asked for.
#include "screens/asset_lists.h"
#include "screens/carne_lists.h"
#include "screens/declaration_lists.h"
#include "screens/gain_screens.h"
#include "entry/list_engine.h"
#include "screens/screen_env.h"
#include "model/declaration.h"
#include "store/table.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tarvo {

void register_declaration_lists() {
    static const bool registered = [] {
        register_list(1, [](ListEnv& env, int) { return income_list(env, 1); });
        register_list(2, [](ListEnv& env, int) { return income_list(env, 2); });
        register_list(3, [](ListEnv& env, int) { return people_list(env, env.OPCIR_1); });
        register_list(4, [](ListEnv& env, int) { return payment_list(env); });
        register_list(11, [](ListEnv& env, int mode) { return notes_list(env, mode); });
        register_list(15, [](ListEnv& env, int) { return living_costs_list(env); });
        register_list(20, [](ListEnv& env, int) { return rra_list(env, env.OPCIR_1 == 14); });
        register_list(kGainsList, [](ListEnv& env, int mode) { return gain_list(env, mode); });
        add_carne_lists();
        add_asset_lists();
        return true;
    }();
    (void)registered;
}

void draw_list(ScreenEnv& env, int list, int mode) {
    register_declaration_lists();
    const ListFactory factory = find_list(list);
    if (!factory) return;
    if (!env.lists) env.lists = std::make_shared<ListEnv>(env.ui, env.d, env.services);
    ListEnv& le = *env.lists;
    le.OPCIR_1 = env.state.OPCIR_1;
    std::optional<ListDef> def = factory(le, mode);
    if (!def) return;
    store::Table& t = def->other ? *def->other : env.d.list(def->table);
    t.set_deleted_hidden(true);
    TableSource source(env.d.access, t, def->filter);
    ListEditor grid(le, *def, source);
    grid.start_at_top = true;
    grid.hint.clear();
    grid.append_row = false;
    grid.colors.highlight = grid.colors.row = grid.colors.normal;
    grid.open();
    grid.close();
}

ListReturn edit_list(ScreenEnv& env, int list, int mode) {
    register_declaration_lists();
    const ListFactory factory = find_list(list);
    if (!factory) return ListReturn{false};
    if (!env.lists) env.lists = std::make_shared<ListEnv>(env.ui, env.d, env.services);
    ListEnv& le = *env.lists;
    le.OPCIR_1 = env.state.OPCIR_1;
    if (env.jump.LTEMERR) {
        le.jump = {true, env.jump.NPOSIATU, env.jump.NQCOL};
        env.jump = {};
    }
    std::optional<ListDef> def = factory(le, mode);
    if (!def) {
        le.jump = {};
        return ListReturn{true, 0};
    }
    // The declaration's values a cell changes (totals, monthly totals) follow each cell.
    for (ListColumn& c : def->columns) {
        auto after = c.after;
        c.after = [after, &services = env.services](ListEditor& ed, const Value& v) {
            if (after) after(ed, v);
            services.keep_values();
        };
    }
    if (env.list_changed) {
        // The screen's own totals follow every changed value.
        const auto repaint = env.list_changed;
        for (ListColumn& c : def->columns) {
            auto after = c.after;
            c.after = [after, repaint](ListEditor& ed, const Value& v) {
                if (after) after(ed, v);
                repaint();
            };
        }
        auto totals = def->totals;
        def->totals = [totals, repaint](ListEditor& ed) {
            if (totals) totals(ed);
            repaint();
        };
    }
    // Alt+T leaves the declaration saving (the menu does it once the list has ended).
    if (!def->keys.count(keys::kAltT)) def->keys[keys::kAltT] = [](ListEditor&) { return ListKey::Leave; };
    // The forms' Alt+U (monthly conversion of a field) is off while a list runs.
    env.ui.input.push_key(keys::kAltU, {});
    ListExit x;
    try {
        x = MOSTRA(le, *def);
    } catch (...) {
        env.ui.input.pop_key(keys::kAltU);
        throw;
    }
    env.ui.input.pop_key(keys::kAltU);
    ListReturn r;
    r.key = x.ULTTECLA;
    r.leave = x.LSAI;
    r.to_notes = x.to_notes;
    r.jump = x.LTEMERR;
    r.PAGINA = x.PAGINA;
    r.OPCIR = x.OPCIR;
    r.NPOSIATU = x.NPOSIATU;
    r.NQCOL = x.NQCOL;
    if (r.jump && r.PAGINA > 0) {
        // A notice naming a screen: the menu opens it next, at the notice's place.
        env.next_screen = r.PAGINA;
        env.next_option = r.OPCIR;
        env.jump = {true, r.NPOSIATU, r.NQCOL};
    }
    return r;
}

}  // namespace tarvo
