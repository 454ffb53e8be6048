// Changes the export makes in the client's register record of the data folder (the area
// code it clears, the status after sending): the record locked, changed and released.
#pragma once

#include <functional>

#include "store/table.h"

namespace tarvo {
class Declaration;
}

namespace tarvo::exporter {

struct ExportRun;

// Applies `change` to the client's record of table 9 (locked with up to 5 tries); false
// when the record is missing or stays locked by another terminal.
[[nodiscard]] bool update_client_register(Declaration& d, const std::function<void(store::Table&)>& change);
[[nodiscard]] bool update_client_register(ExportRun& r, const std::function<void(store::Table&)>& change);

}  // namespace tarvo::exporter
