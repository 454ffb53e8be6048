// The bank table's look-up that the forms share (QUALBAN): the identification's bank for the
// automatic debit or the refund, and the bank of a deposit among the assets.
#pragma once

#include <functional>
#include <string>

namespace tarvo {

struct FormEnv;
class Operator;
namespace store {
class Table;
}

struct BankRow {
    std::string number;  // three digits
    std::string name;
    std::string cnpj;    // as the table writes it
};

// QUALBAN: bank `code` (zero-padded to three digits) among the banks `allowed` accepts (every
// bank when empty). Not found: `refusal` is shown (when not empty) and those banks open as a
// picking list titled `title`. True with the bank found or picked; false when the list was
// left without one.
[[nodiscard]] bool QUALBAN(FormEnv& env, const std::string& code, BankRow& bank,
                           const std::function<bool(const store::Table&)>& allowed, const std::string& refusal,
                           const std::string& title);

// VE_CONTACC: the two ways the accounts of bank 104 are written.
void VE_CONTACC(Operator& op);

}  // namespace tarvo
