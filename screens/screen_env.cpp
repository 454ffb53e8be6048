/*
 * Gives the screen services their "not available" defaults, records how a screen ended, and
 * recovers a form run's screen environment.
 */
#include "screens/screen_env.h"

namespace tarvo {

ListReturn ScreenServices::run_list(ScreenEnv&, int, int) { return ListReturn{false}; }

ScreenServices& ScreenServices::none() {
    static ScreenServices defaults;
    return defaults;
}

void ScreenEnv::ended_with(int key) {
    ULTTECLA = key;
    if (is_hot_key(key)) TECLAMUDA = true;
}

// Throws std::bad_cast when the form runs on an environment that is not a ScreenEnv.
ScreenEnv& screen_env(FormRun& f) { return dynamic_cast<ScreenEnv&>(f.env); }

}  // namespace tarvo
