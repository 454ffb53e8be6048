// The options of the gain lists.
#include "screens/gain_links.h"

#include "model/list_scan.h"
#include "screens/gain_screens.h"
#include "store/table.h"

namespace tarvo {

int gain_option(int kind, bool in_brazil, bool dependants) {
    const int option = (kind == tax::GAIN_CURRENCY ? 4 : kind) + (dependants ? 84 : 80);
    if (kind == tax::GAIN_MOVABLE && !in_brazil) return option * 10 + 2;
    return option;
}

GainOption split_gain_option(int option) {
    if (option == 821 || option == 822 || option == 861 || option == 862) return {option / 10, option % 10 == 1};
    return {option, true};
}

int gain_option(const store::Table& gain, const std::string& declarant) {
    const int kind = int(gain.get("TIPO_BEM").number());
    const bool in_brazil = model::flag(gain.get("BEMBRASIL").text()) != 'N';
    GainChoice own;
    own.kind = kind;
    own.in_brazil = in_brazil;
    return gain_option(kind, in_brazil, !gain_listed(gain, own, declarant));
}

}  // namespace tarvo
