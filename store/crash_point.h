// Named points in the middle of multi-step file changes (a pack, an index build, a
// record write), where tests stop the process to prove that a crash there loses nothing.
#pragma once

namespace tarvo::store {

using CrashHook = void (*)(const char* point);
// Installs the hook called at every point (nullptr: none, the normal state).
void set_crash_hook(CrashHook hook);
void crash_point(const char* point);

}  // namespace tarvo::store
