#include "screens/dependants.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/operator.h"
#include "core/picture.h"
#include "core/text.h"
#include "entry/field_checks.h"
#include "entry/lookups.h"
#include "screens/screen_env.h"
#include "model/declaration.h"
#include "store/table.h"

namespace tarvo {

std::vector<DependantPerson> dependants_with_cpf(Declaration& d) {
    std::vector<DependantPerson> out;
    if (!d.list_open(3)) return out;
    store::Table& t = d.list(3);
    const std::uint32_t keep = t.recno();
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted()) continue;
        const double code = t.get("CODIDEPEN").number();
        const std::string cpf = trim(t.get("CPFDEPEN").text());
        if (code < 98 && !cpf.empty()) out.push_back({cpf, trim(t.get("NomeDepen").text())});
    }
    t.go_to(keep);
    return out;
}

std::optional<DependantPerson> pick_dependant(ScreenEnv& env, const std::string& title,
                                              const std::function<bool(const std::string& cpf)>& has_own) {
    const std::vector<DependantPerson> deps = dependants_with_cpf(env.d);
    if (deps.empty()) {
        env.op().error(cp("Sem dependentes para usar essa opção"));
        return std::nullopt;
    }
    std::vector<std::string> rows;
    int start = -1;
    for (std::size_t i = 0; i < deps.size(); ++i) {
        rows.push_back(transform(Value(deps[i].cpf), "@R 999.999.999-99") + " - " + deps[i].name);
        if (start < 0 && has_own && has_own(deps[i].cpf)) start = int(i);
    }
    const int k = pick_text(env, title, rows, std::max(start, 0));
    if (k < 0) return std::nullopt;
    return deps[std::size_t(k)];
}

std::string dependant_heading(const DependantPerson& p) {
    return "Dependente CPF " + transform(Value(p.cpf), "@R 999.999.999-99") + " " + p.name;
}

}  // namespace tarvo
