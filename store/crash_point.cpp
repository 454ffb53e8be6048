#include "store/crash_point.h"

namespace tarvo::store {
namespace {
CrashHook g_hook = nullptr;
}

void set_crash_hook(CrashHook hook) { g_hook = hook; }

void crash_point(const char* point) {
    if (g_hook) g_hook(point);
}

}  // namespace tarvo::store
