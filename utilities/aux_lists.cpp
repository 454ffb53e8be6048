#include "utilities/aux_lists.h"

#include "core/cp850.h"
#include "core/text.h"
#include "core/ids.h"
#include "entry/list_engine.h"
#include "model/declaration.h"
#include "store/table.h"
#include "utilities/aux_tables.h"

namespace tarvo::utilities {
namespace {

struct AuxList {
    int table;
    const char* title;
    std::vector<ColumnSpec> columns;
};

const AuxList& list_of(int table) {
    static const AuxList kLists[] = {
        {kAuxBanco, "AuxBanco - Bancos",
         {{"Nome", "NOME", "@S30"}, {"CNPJ", "CNPJ", "@S18"}, {"Agencia", "AGENCBAN", "@S4"},
          {"Conta", "CONTABAN", "@S13"}, {"DV", "DVBAN", "@S2"}}},
        {kAuxFon, "AuxFon - Fontes pagadoras", {{"Nome", "NOME", "@S50"}, {"CNPJ/CPF", "CGCCPF", "@S18"}}},
        {kAuxPag, "AuxPag - Beneficiarios de pagamentos",
         {{"Nome", "NOME", "@S45"}, {"CNPJ/CPF", "CGCCPF", "@S18"}, {"Cod", "CODIGO", "@Z 99"}}},
    };
    for (const AuxList& l : kLists)
        if (l.table == table) return l;
    return kLists[0];
}

}  // namespace

bool edit_auxiliary_list(Ui& ui, store::Access& access, Operator& op, int table) {
    if (!access.ABERTURA(table) || !access.is_open(store::WorkArea{table, store::Role::Table})) return false;
    store::Table& t = access.area(table);
    const AuxList& l = list_of(table);
    ListDef def;
    def.other = &t;
    def.window = {3, 1, 21, 78, 6, l.title};
    def.hint = "Ins=Inclui  Enter=Altera  Del=Exclui  Esc=Sai";
    def.calculator = false;
    def.columns = list_columns(l.columns);
    // A number typed is checked (a CPF or a CNPJ, told apart by its length); the lists of
    // sources and payees keep it punctuated, as the declaration's forms write it.
    const bool punctuated = table != kAuxBanco;
    find_column(def.columns, id_field(table))->check = [&op, punctuated](ListEditor&, Value& v) {
        std::string text = v.text();
        if (trim(text).empty()) return true;
        if (!CPFCGC1(op, text, false)) return false;
        if (punctuated) v = Value(text);
        return true;
    };
    Declaration none(access);
    ListEnv env(ui, none);
    MOSTRA(env, def);
    access.close(table);
    return true;
}

}  // namespace tarvo::utilities
