// The item lists of an open declaration, as descriptions of the list engine: income from
// legal entities of the titular (list 1) and of dependants (2), dependants, alimony
// recipients and heirs (3), payments and donations (4), notices and personal notes (11),
// living costs (15) and accumulated income (20). The asset and debt lists (asset_lists.h),
// the Carnê-Leão, rural, capital-gain and variable-income lists add their descriptions the
// same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entry/list_engine.h"

namespace tarvo {

class Declaration;

// Lists 1 and 2 (kind "J" / "D" income lines).
[[nodiscard]] std::optional<ListDef> income_list(ListEnv& env, int list);
// List 20: accumulated income of the titular (sub-option 12) or of dependants (14).
[[nodiscard]] std::optional<ListDef> rra_list(ListEnv& env, bool dependants);
// The column number (from 1) of an income-line field in list 1 (list 2 with `dependants`) or
// in list 20 (`accumulated`, the dependants' one with `dependants`); 0 when the field is no
// column of that list. The departure date counts as the income list's last column.
[[nodiscard]] int income_list_column(std::string_view field, bool accumulated, bool dependants);
// List 3 by sub-option: 41 dependants, 42 alimony recipients, 45 heirs (final estate only).
[[nodiscard]] std::optional<ListDef> people_list(ListEnv& env, int sub_option);
// List 4.
[[nodiscard]] std::optional<ListDef> payment_list(ListEnv& env);
// List 11: mode 0 the program notices, 1 the notices opened from the client register,
// 2 the personal notes.
[[nodiscard]] std::optional<ListDef> notes_list(ListEnv& env, int mode);
// List 15 (filled from the assets when empty).
[[nodiscard]] std::optional<ListDef> living_costs_list(ListEnv& env);

// Registers the lists above, the Carnê-Leão lines and the asset and debt lists with the list engine under their
// numbers (once; EDITA: lists 3 and 20 read the list environment's OPCIR_1). Whoever opens the
// declaration's lists by number calls it first.
void register_declaration_lists();

// Alt+= : the whole income line as a form (lists 1, 2) and the accumulated-income form (20).
ListKey income_line_form(ListEditor& ed);
ListKey rra_line_form(ListEditor& ed);

// The living costs filled from the assets: the list emptied, then one line per asset with
// a value at the end of the year whose code has a cost kind (value / 120 a month).
void fill_living_costs(Declaration& d);

// What deleting dependant `cpf` takes with it, in the order the question names them.
struct RelatedData {
    int legal_entity = 0;  // income rows of kind "D" or "A" with income
    int individuals = 0;   // Carnê-Leão months and the other income lines of the person
    int exempt = 0;        // income rows of kind "D" or "A" without income
    int gains = 0;         // capital gains
    int variable = 0;      // variable-income rows
    int assets = 0;        // assets owned by the dependant
    bool any() const { return legal_entity + individuals + exempt + gains + variable + assets > 0; }
    // "Rend. P.Juridica, Rend. P.Fisica, ..." for the parts found.
    std::string parts() const;
};
RelatedData related_data(Declaration& d, const std::string& cpf);

}  // namespace tarvo
