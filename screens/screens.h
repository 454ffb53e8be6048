// The screens of an open declaration by number: GTELA runs one (a form of this folder or
// an item list through the list service), MTELA / MOSTEL open its layout window.
#pragma once

namespace tarvo {

struct ScreenEnv;
struct FormDef;

// MTELA(n): the layout window of screen n (window 3 over the screen rows 1-24, with the
// window origin of the screen in ALJ/ACJ); screen 1 also gets its totals footer (JANPJUR).
// MOSTEL(n) is the same for the screens 6-23. Closed by close_screen_window.
void MTELA(ScreenEnv& env, int screen);
void MOSTEL(ScreenEnv& env, int screen);
void close_screen_window(ScreenEnv& env);

// GTELA(screen): runs screen `screen` with the sub-option in d.OPCIR_1 until the operator
// leaves it; env.ULTTECLA (and TECLAMUDA for a hot key) tell the menu why.
void GTELA(ScreenEnv& env, int screen);

// The totals footer of screen 1 (JANPJUR): titular and dependants side by side.
FormDef income_footer_form();

}  // namespace tarvo
