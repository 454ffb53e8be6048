// The open declaration in memory: the client's register and summary records (the values
// the forms edit, by field name), the rural result records for Brazil and abroad, the
// working copies of its item lists, and the run variables of the open declaration.
// Loading, saving and recovery live with the client register; the computations and the
// forms work on this object.
#pragma once

#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/value.h"
#include "store/access.h"
#include "store/records.h"
#include "model/tax_values.h"

namespace tarvo {

class Declaration {
public:
    explicit Declaration(store::Access& access) : access(access) {}
    Declaration(const Declaration&) = delete;
    Declaration& operator=(const Declaration&) = delete;

    store::Access& access;

    store::Imp09Record reg;        // table 9: identification, contact, control and stored results
    store::Imp01Record sum;        // table 1: the declaration's summary
    store::Imp15Record rural;      // table 15 with ATV_BRASIL "S"
    store::Imp15Record rural_ext;  // table 15 with ATV_BRASIL "N"

    // Values of the tax computations that are not stored (gross totals, subtotals, flags).
    TaxValues tax;

    // The declaration's values by field name: table 9, table 1, then the rural result
    // (a name with "E" appended is the abroad record's field), then the numeric tax values.
    // A name both registers carry (CPF, QTD_QUOTA, some summary items) is one value: set()
    // writes it to both.
    Value get(std::string_view name) const;
    bool set(std::string_view name, const Value& value);
    bool has(std::string_view name) const;
    // Brings the fields table 9 shares with table 1 to the summary record's values.
    void sync_shared_fields();

    // Working copy of table n (1..21, not 13), in its work area.
    store::Table& list(int n) { return access.copy(n); }
    bool list_open(int n) const { return access.is_open({n, store::Role::WorkingCopy}); }

    const std::string& CPF() const { return reg.CPF; }
    bool has_rural() const;  // TEMRURAL "S"

    // Run variables of the open declaration.
    bool open = false;         // LESTOUNADECL for this declaration
    bool LRECUPERA = false;    // load from the working copies (recovery after a crash)
    bool created = false;      // the client was created by this selection
    int INI_DECLA = 0;         // second of the day when the work clock started
    DateTime SEM_SALV;         // time of the last save
    bool SEMHORA = false;      // the work clock is stopped (idle)
};

}  // namespace tarvo
