// Every list of the declaration against its description kept in golden/lists.txt: the
// window, the freezing, and each column (heading, field, mask, cells shown, footer, role,
// which cell rules it has, whether the program fills it and whether a new row proposes a
// value in it), in order. A column moved, renamed or given another mask
// fails here.
//
// After a deliberate change of a list, TARVO_WRITE_LISTS=<file> writes the new
// description there for review before it replaces the golden file.
#include <sstream>

#include "screens/carne_lists.h"
#include "screens/rural_screens.h"
#include "tests/screens/list_fixture.h"
#include "tests/support/golden_text.h"

namespace tarvo::test {
namespace {

std::string description(const ListDef& def) {
    std::ostringstream o;
    const ListWindow& w = def.window;
    o << "list " << def.OPC << " sub-option " << def.OPCIR_1 << " table " << def.table << " window " << w.top << ","
      << w.left << "," << w.bottom << "," << w.right << " frame " << w.frame << " title \"" << golden_escaped(w.title) << "\"\n";
    o << "  hint \"" << golden_escaped(def.hint) << "\" last " << def.ULT_POS << " frozen " << def.frozen << " beyond "
      << def.freeze_beyond << "/" << def.freeze_count << " insert " << int(def.insert) << " line \"" << def.line_field
      << "\" paste " << def.paste_width << (def.append ? " append" : "") << (def.confirm_typing ? " confirm" : "")
      << (def.redraw_all ? " redraw" : "") << (def.calculator ? " calculator" : "") << (def.deletes ? " deletes" : "")
      << " keys " << def.keys.size() << " keeps " << def.keeps.size() << "\n";
    for (const ListColumn& c : def.columns)
        o << "  column \"" << golden_escaped(c.heading) << "\" " << c.field << " \"" << golden_escaped(c.mask) << "\" shown " << c.shown
          << " footer \"" << golden_escaped(c.footer) << "\" role " << int(c.role) << (c.expr ? " expr" : "")
          << (c.entry ? " entry" : "") << (c.check ? " check" : "") << (c.after ? " after" : "") << (c.pass ? " pass" : "")
          << (c.monthly ? " monthly" : "") << (c.fixed ? " fixed" : "") << (c.proposed ? " proposed" : "") << "\n";
    return o.str();
}

}  // namespace

TEST_F(ListTest, EveryListIsAsItsGolden) {
    struct Case {
        int list, sub_option, mode;
        bool final_estate, departure;
    };
    std::vector<Case> cases = {
        {1, 11, 0, false, false}, {1, 11, 0, false, true}, {2, 13, 0, false, false}, {3, 41, 0, false, false},
        {3, 42, 0, false, false}, {3, 45, 0, true, false},  {4, 43, 0, false, false}, {11, 62, 0, false, false},
        {11, 62, 1, false, false}, {11, 63, 2, false, false}, {15, 0, 0, false, false}, {20, 12, 0, false, false},
        {20, 14, 0, false, false}};
    // The Carnê-Leão lines: by kind, of the grid's month.
    for (int list : {17, 18})
        for (char kind : {'F', 'E', 'L'}) cases.push_back({list, 21, carne_list_mode(kind, 1), false, false});
    for (char kind : {'P', 'I'}) cases.push_back({24, 21, carne_list_mode(kind, 1), false, false});
    // The assets and debts in their three layouts; the value headings of each kind of declaration.
    for (int list : {5, 6, 8, 9, 22, 23}) cases.push_back({list, 51, 0, false, false});
    for (int list : {5, 6}) {
        cases.push_back({list, 51, 0, true, false});
        cases.push_back({list, 51, 0, false, true});
    }
    cases.push_back({13, 51, 0, false, false});
    // The rural lists of each location, the debts' headings of a final estate and of a
    // departure, the bank accounts and both halves of the cash book.
    add_rural_lists();
    for (int list : {kRuralProperties, kRuralAssets, kRuralDebts})
        for (char where : {'S', 'N'}) cases.push_back({list, 101, where, false, false});
    cases.push_back({kRuralDebts, 106, 'S', true, false});
    cases.push_back({kRuralDebts, 106, 'S', false, true});
    cases.push_back({kRuralBanks, 107, 0, false, false});
    for (char kind : {'C', 'D'}) cases.push_back({kRuralBook, 102, kind, false, false});
    std::string actual;
    for (const Case& c : cases) {
        d.sum.DecFinal = c.final_estate ? "S" : "N";
        d.sum.DecSaida = c.departure ? "S" : "N";
        env.OPCIR_1 = c.sub_option;
        const ListFactory factory = find_list(c.list);
        ASSERT_TRUE(factory) << c.list;
        const std::optional<ListDef> def = factory(env, c.mode);
        ASSERT_TRUE(def.has_value()) << c.list << "/" << c.sub_option;
        actual += description(*def);
    }
    // The detailed cash book.
    d.rural.TIPO_LANCA = 2;
    actual += description(*rural_book_list(env, 'C'));
    expect_golden(actual, "screens", "lists.txt", "list ", "TARVO_WRITE_LISTS");
}

}  // namespace tarvo::test
