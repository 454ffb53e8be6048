// The values a declaration's records may hold: what the forms would accept, for records
// written by another program or damaged on disk. A number field must hold a number and a
// date field a real date (or be empty, where the form allows it); amounts that are never
// negative, shares up to 100 %, kinds and row numbers of the lists within their range, days
// of receipt that exist in their month, sale dates within the base year. Values that may
// legitimately be negative (losses, results, balances, the months of variable income) and
// the figures the computation writes are not judged here.
//
// The load of a declaration judges every record it reads and neither computes, saves nor
// exports a client with a fault; the export judges the open declaration again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/dbf.h"

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// A value no form would accept: the field (upper case) and why (code page 850), e.g.
// `IMPPAGO`, `valor -500000.00 negativo`.
struct ValueFault {
    std::string field;
    std::string why;
};

// The faults of one record of declaration table `table` (1-21) as read with `layout`.
std::vector<ValueFault> value_faults(int table, const store::DbfLayout& layout, std::string_view image);

// One line for the operator: `place` ("IMP0721.DBF, registro 3") + ", campo IMPPAGO: valor
// -500000.00 negativo".
std::string fault_text(const std::string& place, const ValueFault& fault);

// The faults of the open declaration: the rural results it holds and every record of its
// working copies, as lines of fault_text() naming the table and the working copy's record.
// (The register and the summary are held as typed values: their bytes were judged by the load.)
std::vector<std::string> declaration_faults(Declaration& d);

}  // namespace tarvo::tax
