#include "screens/dependants.h"

#include "core/text.h"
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

}  // namespace tarvo
