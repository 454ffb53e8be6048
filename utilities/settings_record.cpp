#include "utilities/settings_record.h"

#include "core/cp850.h"
#include "core/operator.h"
#include "store/access.h"
#include "store/open_table.h"
#include "store/table.h"

namespace tarvo::utilities {

store::Table* lock_settings_record(store::Access& access, Operator& op, store::OpenTable& def) {
    if (!def) return nullptr;
    store::Table& t = *def.get();
    t.go_top();
    if (t.eof() || !access.REC_LOCK(t, 5)) {
        op.error(cp("Não foi possível gravar: outro terminal usando a configuração."));
        return nullptr;
    }
    return &t;
}

}  // namespace tarvo::utilities
