// The data folder's per-declaration tables as loading and saving use them: opened in
// their work area exclusively (or shared, table 9) with their indexes, waiting while
// another terminal holds them; a client's records found through the CPF index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/access.h"

namespace tarvo::declarations {

enum class OpenResult { Opened, GaveUp, Failed };

// Opens table `number` of the data folder in its area (created when missing, indexes
// rebuilt when missing or untrusted), controlling order 1. While another user holds it,
// `keep_waiting` is called between tries: false gives up.
[[nodiscard]] OpenResult open_data_table(store::Access& access, int number, bool exclusive,
                           const std::function<bool()>& keep_waiting);

// keep_waiting for the saves: "Aguardando outro Terminal carregar dados..." on the status
// line, a pause, false once the operator presses Esc.
std::function<bool()> wait_on_status_line(Operator& op, const std::string& text);

// The client's live records in the table's first order (which starts with the CPF): their
// record numbers and, when asked, their images. Moves the record pointer.
std::vector<std::uint32_t> client_records(store::Table& t, const std::string& cpf,
                                          std::vector<std::string>* images = nullptr);

// The catalogue's layout of a table (built once).
const store::DbfLayout& catalogue_layout(int number);

// The CPF as stored: 11 characters, blank-padded.
std::string stored_cpf(const std::string& cpf);

}  // namespace tarvo::declarations
