#include "screens/asset_details.h"

#include "model/declaration.h"
#include "store/table.h"

namespace tarvo {

// The details forms are being built: until then the code cell opens nothing and the
// asset keeps its mark.
void number_assets(Declaration&) {}
void VEJA_IMOV(ListEditor&, int) {}
std::string CONFIR_IMO(const store::Table&) { return "P"; }
ListKey property_instalments(ListEditor&) { return ListKey::Continue; }
ListKey show_property(ListEditor&) { return ListKey::Continue; }
void register_asset_detail_lists() {}

}  // namespace tarvo
