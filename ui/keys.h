// Key codes: the classic inkey numbering wherever key numbers are quoted, with named
// constants. Ctrl+C and Ctrl+V get codes of their own: in the classic numbering 3 and
// 22 are also PgDn and Ins.
#pragma once

namespace tarvo::keys {

// Movement and editing.
inline constexpr int kUp = 5, kDown = 24, kLeft = 19, kRight = 4;
inline constexpr int kHome = 1, kEnd = 6, kPgUp = 18, kPgDn = 3;
inline constexpr int kCtrlUp = 397, kCtrlDown = 401, kCtrlLeft = 26, kCtrlRight = 2;
inline constexpr int kCtrlHome = 29, kCtrlEnd = 23, kCtrlPgUp = 31, kCtrlPgDn = 30;
inline constexpr int kAltUp = 408, kAltDown = 416, kAltLeft = 411, kAltRight = 413;
inline constexpr int kAltHome = 407, kAltEnd = 415, kAltPgUp = 409, kAltPgDn = 417;
inline constexpr int kEnter = 13, kCtrlEnter = 10, kAltEnter = 284, kEsc = 27, kSpace = 32;
inline constexpr int kIns = 22, kDel = 7, kBackspace = 8, kTab = 9, kShiftTab = 271;
inline constexpr int kCtrlIns = 402, kCtrlDel = 403, kCtrlBackspace = 127, kCtrlTab = 404;
inline constexpr int kAltBackspace = 270, kAltTab = 421, kAltEquals = 387, kAltMinus = 386;

// Function keys.
inline constexpr int kF1 = 28, kF2 = -1, kF3 = -2, kF4 = -3, kF5 = -4, kF6 = -5, kF7 = -6,
                     kF8 = -7, kF9 = -8, kF10 = -9, kF11 = -40, kF12 = -41;
// Shift/Ctrl/Alt + F1..F12 (n = 1..12).
constexpr int function_key(int n) { return n == 1 ? kF1 : n <= 10 ? 1 - n : n == 11 ? kF11 : kF12; }
constexpr int shift_function_key(int n) { return n <= 10 ? -9 - n : n == 11 ? -42 : -43; }
constexpr int ctrl_function_key(int n) { return n <= 10 ? -19 - n : n == 11 ? -44 : -45; }
constexpr int alt_function_key(int n) { return n <= 10 ? -29 - n : n == 11 ? -46 : -47; }

// Alt + letter ('A'..'Z') and Alt + digit ('0'..'9'); 0 for other characters.
constexpr int alt_letter(char c) {
    constexpr int kCodes[26] = {286, 304, 302, 288, 274, 289, 290, 291, 279, 292, 293, 294, 306,
                                305, 280, 281, 272, 275, 287, 276, 278, 303, 273, 301, 277, 300};
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    if (c >= 'A' && c <= 'Z') return kCodes[c - 'A'];
    if (c >= '1' && c <= '9') return 376 + (c - '1');
    if (c == '0') return 385;
    return 0;
}
// Ctrl + letter: the control character (Ctrl+A = 1 ... Ctrl+Z = 26).
constexpr int ctrl_letter(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 1 : (c >= 'A' && c <= 'Z') ? c - 'A' + 1 : 0; }

inline constexpr int kAltA = alt_letter('A'), kAltB = alt_letter('B'), kAltC = alt_letter('C'),
                     kAltI = alt_letter('I'), kAltK = alt_letter('K'), kAltM = alt_letter('M'),
                     kAltN = alt_letter('N'), kAltS = alt_letter('S'), kAltT = alt_letter('T'),
                     kAltU = alt_letter('U'), kAltV = alt_letter('V'), kAltW = alt_letter('W');

// Codes of our own, outside the classic range.
inline constexpr int kCopy = 5003;    // Ctrl+C: copy the active field
inline constexpr int kPaste = 5022;   // Ctrl+V: paste into the active field
inline constexpr int kEvent = 1024;   // a menu or tool-bar event is waiting
inline constexpr int kMouse = 1002;   // a mouse click (position in the input layer)
inline constexpr int kResize = 1101;  // the terminal changed size
inline constexpr int kNone = 0;

}  // namespace tarvo::keys
