#include "entry/services.h"

#include "entry/calculator.h"

namespace tarvo {

bool EntryServices::desktop_calculator() { return start_desktop_calculator(); }

EntryServices& EntryServices::none() {
    static EntryServices defaults;
    return defaults;
}

}  // namespace tarvo
