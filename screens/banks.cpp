#include "screens/banks.h"

#include "core/cp850.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/browse.h"
#include "entry/field_checks.h"
#include "entry/lookups.h"
#include "store/table.h"

namespace tarvo {

bool QUALBAN(FormEnv& env, const std::string& code, BankRow& bank,
             const std::function<bool(const store::Table&)>& allowed, const std::string& refusal,
             const std::string& title) {
    const std::string number = pad_left(trim(code), 3, '0');
    const auto take = [&bank](const store::Table& t) {
        bank = {trim(t.get("NUMBAN").text()), trim(t.get("NOMEBAN").text()), trim(t.get("CNPJBAN").text())};
    };
    const auto may = [&allowed](const store::Table& t) { return !allowed || allowed(t); };
    if (find_reference(env, 55, [&](const store::Table& t) { return trim(t.get("NUMBAN").text()) == number && may(t); }, take))
        return true;
    if (!refusal.empty()) env.op().error(refusal);
    return pick_reference(env, 55, title, {browse_column(cp("Nº"), "NUMBAN", "", 4), browse_column("Banco", "NOMEBAN", "", 60)},
                          may, take);
}

void VE_CONTACC(Operator& op) {
    op.message(cp("A conta da caixa pode ser preenchida de 2 modos:\n"
                  "Se os 3 primeiros dígitos for a operaçao coloque\n"
                  "a operação, os 8 dígitos da conta e o dígito.\n"
                  "Senão coloque só a conta com o seu dígito."));
}

}  // namespace tarvo
