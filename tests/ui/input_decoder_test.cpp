#include "ui/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/keys.h"

namespace tarvo {
namespace {

using namespace std::chrono_literals;

// Events as short strings: "k:<code>", "p:<text>", "m:<row>,<col>,<button>".
std::vector<std::string> drain(InputDecoder& d) {
    std::vector<std::string> out;
    while (d.has_event()) {
        const InputEvent e = d.next();
        switch (e.kind) {
            case InputEvent::Kind::Key: out.push_back("k:" + std::to_string(e.key)); break;
            case InputEvent::Kind::Paste: out.push_back("p:" + e.text); break;
            case InputEvent::Kind::Mouse:
                out.push_back("m:" + std::to_string(e.row) + "," + std::to_string(e.col) + "," + std::to_string(e.button));
                break;
            case InputEvent::Kind::Resize: out.push_back("resize"); break;
        }
    }
    return out;
}

std::string k(int code) { return "k:" + std::to_string(code); }

struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> events;
    int rejected = 0;
};

// Every case is decoded twice: fed at once, and fed one byte per read (as a slow
// terminal or a network may deliver it). Neither may change the result. Input then
// goes quiet, which resolves anything held for the Esc timeout.
void check(const Case& c, InputDecoder::Options options = {}) {
    SCOPED_TRACE(c.what);
    for (const bool bytewise : {false, true}) {
        SCOPED_TRACE(bytewise ? "one byte per read" : "all at once");
        InputDecoder d(options);
        if (bytewise) {
            for (char ch : c.bytes) d.feed(std::string_view(&ch, 1));
        } else {
            d.feed(c.bytes);
        }
        d.idle(5s);
        EXPECT_EQ(drain(d), c.events);
        EXPECT_EQ(d.take_rejected(), c.rejected);
        EXPECT_FALSE(d.waiting());
    }
}

void check_all(const std::vector<Case>& cases, InputDecoder::Options options = {}) {
    for (const Case& c : cases) check(c, options);
}

TEST(InputDecoder, FunctionKeysInEveryVariant) {
    check_all({
        {"xterm F1", "\x1bOP", {k(keys::kF1)}},
        {"xterm F2", "\x1bOQ", {k(keys::kF2)}},
        {"xterm F3", "\x1bOR", {k(keys::kF3)}},
        {"xterm F4", "\x1bOS", {k(keys::kF4)}},
        {"vt F1", "\x1b[11~", {k(keys::kF1)}},
        {"vt F2", "\x1b[12~", {k(keys::kF2)}},
        {"vt F3", "\x1b[13~", {k(keys::kF3)}},
        {"vt F4", "\x1b[14~", {k(keys::kF4)}},
        {"vt F5", "\x1b[15~", {k(keys::kF5)}},
        {"vt F6", "\x1b[17~", {k(keys::kF6)}},
        {"vt F7", "\x1b[18~", {k(keys::kF7)}},
        {"vt F8", "\x1b[19~", {k(keys::kF8)}},
        {"vt F9", "\x1b[20~", {k(keys::kF9)}},
        {"vt F10", "\x1b[21~", {k(keys::kF10)}},
        {"vt F11", "\x1b[23~", {k(keys::kF11)}},
        {"vt F12", "\x1b[24~", {k(keys::kF12)}},
        {"linux F1", "\x1b[[A", {k(keys::kF1)}},
        {"linux F2", "\x1b[[B", {k(keys::kF2)}},
        {"linux F3", "\x1b[[C", {k(keys::kF3)}},
        {"linux F4", "\x1b[[D", {k(keys::kF4)}},
        {"linux F5", "\x1b[[E", {k(keys::kF5)}},
        {"Shift+F1", "\x1b[1;2P", {k(keys::shift_function_key(1))}},
        {"Shift+F11", "\x1b[23;2~", {k(keys::shift_function_key(11))}},
        {"Alt+F1", "\x1b[1;3P", {k(-30)}},
        {"Alt+F2", "\x1b[1;3Q", {k(-31)}},
        {"Alt+F4", "\x1b[1;3S", {k(-33)}},
        {"Alt+F5", "\x1b[15;3~", {k(-34)}},
        {"Alt+F7", "\x1b[18;3~", {k(-36)}},
        {"Alt+F10", "\x1b[21;3~", {k(-39)}},
        {"Alt+F11", "\x1b[23;3~", {k(-46)}},
        {"Alt+F12", "\x1b[24;3~", {k(-47)}},
        {"Alt+F2 by ESC prefix", "\x1b\x1bOQ", {k(-31)}},
        {"Alt+F5 by ESC prefix", "\x1b\x1b[15~", {k(-34)}},
        {"Alt+F3 on the console", "\x1b\x1b[[C", {k(-32)}},
        {"Ctrl+F1 stands for Alt+F1", "\x1b[1;5P", {k(-30)}},
        {"Ctrl+F7 stands for Alt+F7", "\x1b[18;5~", {k(-36)}},
        {"Ctrl+F12 stands for Alt+F12", "\x1b[24;5~", {k(-47)}},
        {"Ctrl+F1 in SS3 form", "\x1bO5P", {k(-30)}},
    });
}

TEST(InputDecoder, CtrlFunctionKeysKeepTheirCodesWhenNotAliased) {
    InputDecoder::Options own;
    own.ctrl_fkeys_as_alt = false;
    check_all({
        {"Ctrl+F1", "\x1b[1;5P", {k(keys::ctrl_function_key(1))}},
        {"Ctrl+F7", "\x1b[18;5~", {k(keys::ctrl_function_key(7))}},
        {"Alt+F7 still Alt", "\x1b[18;3~", {k(keys::alt_function_key(7))}},
    }, own);
}

TEST(InputDecoder, CursorAndEditingKeysWithModifiers) {
    check_all({
        {"Up", "\x1b[A", {k(keys::kUp)}},
        {"Up in application mode", "\x1bOA", {k(keys::kUp)}},
        {"Down", "\x1b[B", {k(keys::kDown)}},
        {"Right", "\x1b[C", {k(keys::kRight)}},
        {"Left", "\x1bOD", {k(keys::kLeft)}},
        {"Home CSI H", "\x1b[H", {k(keys::kHome)}},
        {"Home SS3 H", "\x1bOH", {k(keys::kHome)}},
        {"Home 1~", "\x1b[1~", {k(keys::kHome)}},
        {"Home 7~ (rxvt)", "\x1b[7~", {k(keys::kHome)}},
        {"End CSI F", "\x1b[F", {k(keys::kEnd)}},
        {"End 4~", "\x1b[4~", {k(keys::kEnd)}},
        {"End 8~ (rxvt)", "\x1b[8~", {k(keys::kEnd)}},
        {"PgUp", "\x1b[5~", {k(keys::kPgUp)}},
        {"PgDn", "\x1b[6~", {k(keys::kPgDn)}},
        {"Ins", "\x1b[2~", {k(keys::kIns)}},
        {"Del", "\x1b[3~", {k(keys::kDel)}},
        {"Alt+Up", "\x1b[1;3A", {k(keys::kAltUp)}},
        {"Alt+Down", "\x1b[1;3B", {k(keys::kAltDown)}},
        {"Alt+Left", "\x1b[1;3D", {k(keys::kAltLeft)}},
        {"Alt+Right", "\x1b[1;3C", {k(keys::kAltRight)}},
        {"Meta+Up counts as Alt", "\x1b[1;9A", {k(keys::kAltUp)}},
        {"Alt+Up by ESC prefix (rxvt)", "\x1b\x1b[A", {k(keys::kAltUp)}},
        {"Ctrl+Up", "\x1b[1;5A", {k(keys::kCtrlUp)}},
        {"Ctrl+Down", "\x1b[1;5B", {k(keys::kCtrlDown)}},
        {"Ctrl+Left", "\x1b[1;5D", {k(keys::kCtrlLeft)}},
        {"Ctrl+Right", "\x1b[1;5C", {k(keys::kCtrlRight)}},
        {"Ctrl+Up (rxvt)", "\x1bOa", {k(keys::kCtrlUp)}},
        {"Shift+Up is Up", "\x1b[1;2A", {k(keys::kUp)}},
        {"Shift+Up (rxvt) is Up", "\x1b[a", {k(keys::kUp)}},
        {"Ctrl+Alt+Up is Alt+Up", "\x1b[1;7A", {k(keys::kAltUp)}},
        {"Ctrl+Home", "\x1b[1;5H", {k(keys::kCtrlHome)}},
        {"Ctrl+End", "\x1b[1;5F", {k(keys::kCtrlEnd)}},
        {"Ctrl+Home 1;5~", "\x1b[1;5~", {k(keys::kCtrlHome)}},
        {"Alt+Home", "\x1b[1;3H", {k(keys::kAltHome)}},
        {"Alt+End", "\x1b[1;3F", {k(keys::kAltEnd)}},
        {"Ctrl+PgUp", "\x1b[5;5~", {k(keys::kCtrlPgUp)}},
        {"Ctrl+PgDn", "\x1b[6;5~", {k(keys::kCtrlPgDn)}},
        {"Ctrl+PgUp (rxvt)", "\x1b[5^", {k(keys::kCtrlPgUp)}},
        {"Alt+PgUp", "\x1b[5;3~", {k(keys::kAltPgUp)}},
        {"Alt+PgDn", "\x1b[6;3~", {k(keys::kAltPgDn)}},
        {"Ctrl+Ins", "\x1b[2;5~", {k(keys::kCtrlIns)}},
        {"Ctrl+Del", "\x1b[3;5~", {k(keys::kCtrlDel)}},
        {"Shift+Tab", "\x1b[Z", {k(keys::kShiftTab)}},
        {"keypad Enter", "\x1bOM", {k(keys::kEnter)}},
        {"keypad digit", "\x1bOq", {k('1')}},
    });
}

TEST(InputDecoder, ControlBytes) {
    check_all({
        {"Enter", "\r", {k(keys::kEnter)}},
        {"Ctrl+J is Ctrl+Enter", "\n", {k(keys::kCtrlEnter)}},
        {"Tab", "\t", {k(keys::kTab)}},
        {"Backspace DEL", "\x7f", {k(keys::kBackspace)}},
        {"Backspace BS", "\b", {k(keys::kBackspace)}},
        {"Ctrl+C copies", "\x03", {k(keys::kCopy)}},
        {"Ctrl+V pastes", "\x16", {k(keys::kPaste)}},
        {"Ctrl+A", "\x01", {k(1)}},
        {"Ctrl+W", "\x17", {k(23)}},
        {"Ctrl+Y", "\x19", {k(25)}},
        {"Ctrl+Z", "\x1a", {k(26)}},
        {"NUL and Ctrl+backslash ignored", std::string("\0\x1c", 2) + "a", {k('a')}},
    });
}

TEST(InputDecoder, CtrlEnterAndOtherModifiedKeys) {
    check_all({
        {"Ctrl+Enter, modifyOtherKeys", "\x1b[27;5;13~", {k(keys::kCtrlEnter)}},
        {"Ctrl+Enter, CSI-u", "\x1b[13;5u", {k(keys::kCtrlEnter)}},
        {"Alt+Enter, CSI-u", "\x1b[13;3u", {k(keys::kAltEnter)}},
        {"Alt+Enter by ESC prefix", "\x1b\r", {k(keys::kAltEnter)}},
        {"Shift+Enter is Enter", "\x1b[27;2;13~", {k(keys::kEnter)}},
        {"Ctrl+Tab", "\x1b[9;5u", {k(keys::kCtrlTab)}},
        {"Shift+Tab, CSI-u", "\x1b[9;2u", {k(keys::kShiftTab)}},
        {"Ctrl+Backspace", "\x1b[127;5u", {k(keys::kCtrlBackspace)}},
        {"Alt+Backspace", "\x1b\x7f", {k(keys::kAltBackspace)}},
        {"Ctrl+C, modifyOtherKeys 2", "\x1b[27;5;99~", {k(keys::kCopy)}},
        {"Ctrl+V, CSI-u", "\x1b[118;5u", {k(keys::kPaste)}},
        {"Ctrl+A, CSI-u", "\x1b[97;5u", {k(1)}},
        {"Alt+A, CSI-u", "\x1b[97;3u", {k(keys::kAltA)}},
        {"Shift+A, CSI-u", "\x1b[65;2u", {k('A')}},
        {"e-acute, CSI-u", "\x1b[233u", {k(0x82)}},
        {"Euro sign, CSI-u, lacks in CP850", "\x1b[8364u", {}, 1},
    });
}

TEST(InputDecoder, AltLettersDigitsAndSigns) {
    std::vector<Case> cases;
    for (char c = 'a'; c <= 'z'; ++c) {
        cases.push_back({"Alt+lower", std::string("\x1b") + c, {k(keys::alt_letter(c))}});
        cases.push_back({"Alt+upper", std::string("\x1b") + char(c - 32), {k(keys::alt_letter(c))}});
    }
    for (char c = '0'; c <= '9'; ++c) cases.push_back({"Alt+digit", std::string("\x1b") + c, {k(keys::alt_letter(c))}});
    cases.push_back({"Alt+W", "\x1bw", {k(273)}});
    cases.push_back({"Alt+=", "\x1b=", {k(keys::kAltEquals)}});
    cases.push_back({"Alt+-", "\x1b-", {k(keys::kAltMinus)}});
    cases.push_back({"Alt+punctuation has no key", "\x1b;a", {k('a')}});
    cases.push_back({"Alt+accented letter has no key", "\x1b\xc3\xa7" "a", {k('a')}});
    check_all(cases);
}

TEST(InputDecoder, CharactersAreConvertedToCodePage850) {
    check_all({
        {"ASCII", "aZ 9~", {k('a'), k('Z'), k(' '), k('9'), k('~')}},
        {"c-cedilla", "\xc3\xa7", {k(0x87)}},
        {"E-acute", "\xc3\x89", {k(0x90)}},
        {"a-tilde", "\xc3\xa3", {k(0xC6)}},
        {"o-circumflex", "\xc3\xb4", {k(0x93)}},
        {"light shade", "\xe2\x96\x91", {k(0xB0)}},
        {"Euro sign lacks in CP850", "\xe2\x82\xac" "a", {k('a')}, 1},
        {"CJK lacks in CP850", "\xe6\x97\xa5", {}, 1},
        {"emoji lacks in CP850", "\xf0\x9f\x98\x80" "b", {k('b')}, 1},
        {"stray continuation byte", "\x80" "c", {k('c')}, 1},
        {"truncated character", "\xc3" "d", {k('d')}, 1},
        {"overlong encoding", "\xc0\xa1", {}, 2},
    });
}

TEST(InputDecoder, BracketedPaste) {
    check_all({
        {"paste", "\x1b[200~ol\xc3\xa1 mundo\x1b[201~", {"p:ol\xc3\xa1 mundo"}},
        {"keys inside a paste are text", "\x1b[200~a\x1b[Ab\rc\x1b[201~x", {"p:a\x1b[Ab\rc", k('x')}},
        {"empty paste", "\x1b[200~\x1b[201~", {"p:"}},
        {"paste between keys", "a\x1b[200~bc\x1b[201~d", {k('a'), "p:bc", k('d')}},
        {"stray paste end ignored", "\x1b[201~e", {k('e')}},
    });
}

TEST(InputDecoder, PasteSplitAcrossReadsAndTheEndMarkerSplit) {
    InputDecoder d;
    d.feed("\x1b[20");
    d.feed("0~abc\x1b[2");
    EXPECT_TRUE(d.waiting());
    d.idle(100ms);  // a slow paste is not cut at the Esc delay
    EXPECT_FALSE(d.has_event());
    d.feed("0");
    d.feed("1~z");
    EXPECT_EQ(drain(d), (std::vector<std::string>{"p:abc", k('z')}));

    // A paste whose end never comes is delivered after a long quiet, not swallowed.
    InputDecoder lost;
    lost.feed("\x1b[200~half");
    lost.idle(lost.options().paste_delay);
    EXPECT_EQ(drain(lost), std::vector<std::string>{"p:half"});
    lost.feed("q");
    EXPECT_EQ(drain(lost), std::vector<std::string>{k('q')});
}

TEST(InputDecoder, MouseReportsPressesOnly) {
    check_all({
        {"SGR left press", "\x1b[<0;10;5M", {"m:4,9,1"}},
        {"SGR right press", "\x1b[<2;1;1M", {"m:0,0,3"}},
        {"SGR middle press with Ctrl", "\x1b[<17;80;27M", {"m:26,79,2"}},
        {"SGR release ignored", "\x1b[<0;10;5m", {}},
        {"SGR wheel ignored", "\x1b[<64;3;3M\x1b[<65;3;3M", {}},
        {"SGR drag ignored", "\x1b[<32;4;4M", {}},
        {"X10 press", "\x1b[M !!", {"m:0,0,1"}},
        {"X10 release ignored", "\x1b[M#!!a", {k('a')}},
    });
}

TEST(InputDecoder, UnknownSequencesAreSwallowedWhole) {
    check_all({
        {"device attributes reply", "\x1b[?1;2ca", {k('a')}},
        {"unknown tilde key", "\x1b[99~a", {k('a')}},
        {"unknown final", "\x1b[1;5Xa", {k('a')}},
        {"intermediate byte", "\x1b[1 qa", {k('a')}},
        {"unknown SS3", "\x1bO~a", {k('a')}},
        {"focus event", "\x1b[Ia", {k('a')}},
        {"sequence cut by a control byte", "\x1b[1;\x01", {k(1)}},
        {"console sequence cut by a key", "\x1b[[\x1b[A", {k(keys::kUp)}},
        {"overlong sequence", "\x1b[" + std::string(200, '1') + "Ab", {k('b')}},
        {"kitty private-use key", "\x1b[57399u", {}},
    });
}

TEST(InputDecoder, LoneEscWaitsForTheDelay) {
    InputDecoder d;
    d.feed("\x1b");
    EXPECT_FALSE(d.has_event());
    EXPECT_TRUE(d.waiting());
    EXPECT_EQ(d.wait_limit(), d.options().esc_delay);
    d.idle(d.options().esc_delay / 2);
    EXPECT_FALSE(d.has_event());
    d.idle(d.options().esc_delay);
    EXPECT_EQ(drain(d), std::vector<std::string>{k(keys::kEsc)});
    EXPECT_FALSE(d.waiting());
}

TEST(InputDecoder, EscPrefixedSequenceSplitAcrossReads) {
    InputDecoder d;
    d.feed("\x1b");
    d.idle(10ms);  // quiet, but shorter than the delay
    d.feed("[1;3");
    d.feed("A");
    EXPECT_EQ(drain(d), std::vector<std::string>{k(keys::kAltUp)});

    d.feed("\x1b");
    d.feed("w");
    EXPECT_EQ(drain(d), std::vector<std::string>{k(keys::kAltW)});
}

TEST(InputDecoder, TimeoutResolvesHeldPrefixes) {
    check_all({
        {"two Esc presses", "\x1b\x1b", {k(keys::kEsc), k(keys::kEsc)}},
        {"ESC O alone is Alt+O", "\x1bO", {k(keys::alt_letter('O'))}},
        {"unfinished CSI dropped", "\x1b[1;5", {}},
        {"ESC [ alone dropped", "\x1b[", {}},
    });
    InputDecoder d;
    d.feed("\x1b[1;5");
    d.idle(1s);
    d.feed("a");
    EXPECT_EQ(drain(d), std::vector<std::string>{k('a')});
}

}  // namespace
}  // namespace tarvo
