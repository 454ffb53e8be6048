#include "ui/input_decoder.h"

#include <cstdint>
#include <vector>

#include "core/cp850.h"
#include "ui/keys.h"

namespace tarvo {
namespace {

constexpr char kEscChar = '\x1b';
constexpr std::string_view kPasteEnd = "\x1b[201~";
constexpr std::size_t kMaxSequence = 64;       // longer "sequences" are garbage
constexpr std::size_t kMaxPaste = 1u << 20;    // bytes kept of one paste

// Alt+Ins and Alt+Del in the classic numbering.
constexpr int kAltIns = 418, kAltDel = 419;

enum class Base { Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, Enter, Tab, Backspace, Esc, F };

struct Mods {
    bool shift = false, alt = false, ctrl = false;
};

// xterm modifier parameter: 1 + (1 shift | 2 alt | 4 ctrl | 8 meta).
Mods mods_from_param(int m) {
    Mods mods;
    if (m < 2) return mods;
    const int bits = m - 1;
    mods.shift = bits & 1;
    mods.alt = (bits & 2) || (bits & 8);
    mods.ctrl = bits & 4;
    return mods;
}

// Key code of a named key with modifiers. Alt wins over Ctrl, Ctrl over Shift, as the
// classic numbering has one code per key and modifier.
int named_key(Base base, Mods m, int fkey, const InputDecoder::Options& options) {
    struct Row { int plain, ctrl, alt; };
    static constexpr Row kRows[] = {
        {keys::kUp, keys::kCtrlUp, keys::kAltUp},
        {keys::kDown, keys::kCtrlDown, keys::kAltDown},
        {keys::kLeft, keys::kCtrlLeft, keys::kAltLeft},
        {keys::kRight, keys::kCtrlRight, keys::kAltRight},
        {keys::kHome, keys::kCtrlHome, keys::kAltHome},
        {keys::kEnd, keys::kCtrlEnd, keys::kAltEnd},
        {keys::kPgUp, keys::kCtrlPgUp, keys::kAltPgUp},
        {keys::kPgDn, keys::kCtrlPgDn, keys::kAltPgDn},
        {keys::kIns, keys::kCtrlIns, kAltIns},
        {keys::kDel, keys::kCtrlDel, kAltDel},
        {keys::kEnter, keys::kCtrlEnter, keys::kAltEnter},
        {keys::kTab, keys::kCtrlTab, keys::kAltTab},
        {keys::kBackspace, keys::kCtrlBackspace, keys::kAltBackspace},
        {keys::kEsc, keys::kEsc, keys::kEsc},
    };
    if (base == Base::F) {
        if (fkey < 1 || fkey > 12) return 0;
        if (m.alt) return keys::alt_function_key(fkey);
        if (m.ctrl) return options.ctrl_fkeys_as_alt ? keys::alt_function_key(fkey) : keys::ctrl_function_key(fkey);
        if (m.shift) return keys::shift_function_key(fkey);
        return keys::function_key(fkey);
    }
    const Row& row = kRows[static_cast<int>(base)];
    if (m.alt) return row.alt;
    if (m.ctrl) return row.ctrl;
    if (base == Base::Tab && m.shift) return keys::kShiftTab;
    return row.plain;
}

// A control byte typed alone (Ctrl+letter and the keys that send control codes).
int control_key(unsigned char c) {
    switch (c) {
        case 0x0D: return keys::kEnter;
        case 0x0A: return keys::kCtrlEnter;  // Ctrl+J: what most terminals send for Ctrl+Enter
        case 0x09: return keys::kTab;
        case 0x08: case 0x7F: return keys::kBackspace;
        case 0x03: return keys::kCopy;
        case 0x16: return keys::kPaste;
        default: break;
    }
    if (c >= 1 && c <= 26) return c;
    return 0;  // NUL and Ctrl+\ ] ^ _ have no key of their own
}

// Alt + a printable ASCII character.
int alt_char(unsigned char c) {
    if (c == '=') return keys::kAltEquals;
    if (c == '-') return keys::kAltMinus;
    return keys::alt_letter(char(c));
}

// Length of the UTF-8 sequence a lead byte starts (0 when the byte cannot start one).
std::size_t utf8_length(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// The numeric parameters of a CSI sequence ("1;5" -> {1, 5}); a missing one is -1.
// Sub-parameters after ':' (kitty's alternate keys) are ignored.
std::vector<int> csi_numbers(std::string_view params) {
    std::vector<int> out;
    std::size_t i = 0;
    while (true) {
        int value = -1;
        while (i < params.size() && params[i] >= '0' && params[i] <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (params[i] - '0');
            if (value > 1000000) value = 1000000;
            ++i;
        }
        while (i < params.size() && params[i] != ';') ++i;
        out.push_back(value);
        if (i >= params.size()) break;
        ++i;
    }
    return out;
}

int param(const std::vector<int>& p, std::size_t i, int fallback) {
    return i < p.size() && p[i] >= 0 ? p[i] : fallback;
}

// The keys both CSI and SS3 sequences name by their final letter: cursor keys, Home,
// End and F1-F4. 0 for other letters.
int final_letter_key(unsigned char final_byte, Mods m, const InputDecoder::Options& options) {
    switch (final_byte) {
        case 'A': return named_key(Base::Up, m, 0, options);
        case 'B': return named_key(Base::Down, m, 0, options);
        case 'C': return named_key(Base::Right, m, 0, options);
        case 'D': return named_key(Base::Left, m, 0, options);
        case 'H': return named_key(Base::Home, m, 0, options);
        case 'F': return named_key(Base::End, m, 0, options);
        case 'P': case 'Q': case 'R': case 'S': return named_key(Base::F, m, final_byte - 'P' + 1, options);
        default: return 0;
    }
}

// A key reported by its Unicode code and modifiers (modifyOtherKeys and CSI-u).
// Returns 0 for a combination without a key code; sets `rejected` for a character that
// CP850 lacks.
int coded_key(int code, Mods m, const InputDecoder::Options& options, bool& rejected) {
    switch (code) {
        case 13: return named_key(Base::Enter, m, 0, options);
        case 9: return named_key(Base::Tab, m, 0, options);
        case 8: case 127: return named_key(Base::Backspace, m, 0, options);
        case 27: return keys::kEsc;
        default: break;
    }
    if (code < 32) return 0;
    if (code < 127) {
        if (m.alt) return alt_char(static_cast<unsigned char>(code));
        if (m.ctrl) {
            const int c = keys::ctrl_letter(char(code));
            return c == 0 ? 0 : control_key(static_cast<unsigned char>(c));
        }
        return code;
    }
    // Private-use codes are keypad and function keys of the kitty protocol.
    if (m.alt || m.ctrl || code > 0x10FFFF || (code >= 0xE000 && code <= 0xF8FF)) return 0;
    const std::optional<std::uint8_t> byte = unicode_to_cp850(char32_t(code));
    if (!byte) {
        rejected = true;
        return 0;
    }
    return *byte;
}

}  // namespace

void InputDecoder::feed(std::string_view bytes) {
    pending_.append(bytes);
    while (true) {
        if (in_paste_) {
            paste_bytes();
            if (in_paste_) break;
        }
        if (pending_.empty() || decode_one(false) == Step::NeedMore) break;
    }
}

void InputDecoder::idle(std::chrono::milliseconds quiet) {
    if (in_paste_) {
        if (quiet < options_.paste_delay) return;
        // The end marker never came: deliver what arrived rather than swallow input.
        paste_ += pending_;
        pending_.clear();
        in_paste_ = false;
        events_.push_back(InputEvent{InputEvent::Kind::Paste, keys::kPaste, std::move(paste_), 0, 0, 0});
        paste_.clear();
        return;
    }
    if (quiet < options_.esc_delay) return;
    while (!pending_.empty() && !in_paste_) decode_one(true);
}

InputEvent InputDecoder::next() {
    InputEvent e = std::move(events_.front());
    events_.pop_front();
    return e;
}

void InputDecoder::paste_bytes() {
    const std::size_t end = pending_.find(kPasteEnd);
    std::size_t take;
    if (end != std::string::npos) {
        take = end;
    } else {
        // Keep a tail that may be the start of the end marker split across reads.
        std::size_t keep = std::min(pending_.size(), kPasteEnd.size() - 1);
        while (keep > 0 && pending_.compare(pending_.size() - keep, keep, kPasteEnd.substr(0, keep)) != 0) --keep;
        take = pending_.size() - keep;
    }
    if (paste_.size() < kMaxPaste) paste_.append(pending_, 0, std::min(take, kMaxPaste - paste_.size()));
    consume(take);
    if (end != std::string::npos) {
        consume(kPasteEnd.size());
        in_paste_ = false;
        events_.push_back(InputEvent{InputEvent::Kind::Paste, keys::kPaste, std::move(paste_), 0, 0, 0});
        paste_.clear();
    }
}

InputDecoder::Step InputDecoder::decode_one(bool timed_out) {
    const auto c = static_cast<unsigned char>(pending_[0]);
    if (skip_csi_) {
        if (c >= 0x20 && c <= 0x7E) {
            consume(1);
            skip_csi_ = c < 0x40;
            return Step::Done;
        }
        skip_csi_ = false;
    }
    if (c == kEscChar) return decode_escape(timed_out);
    if (c < 0x20 || c == 0x7F) {
        consume(1);
        key(control_key(c));
        return Step::Done;
    }
    if (c < 0x80) {
        consume(1);
        key(c);
        return Step::Done;
    }
    return decode_utf8(timed_out);
}

InputDecoder::Step InputDecoder::decode_escape(bool timed_out) {
    if (pending_.size() < 2) {
        if (!timed_out) return Step::NeedMore;
        consume(1);
        key(keys::kEsc);
        return Step::Done;
    }
    const auto c = static_cast<unsigned char>(pending_[1]);
    if (c == '[') return decode_csi(2, false, timed_out);
    if (c == 'O') return decode_ss3(2, false, timed_out);
    if (c == kEscChar) {
        // ESC ESC [ ... is an Alt-modified sequence (rxvt); otherwise the first ESC is Esc.
        if (pending_.size() < 3 && !timed_out) return Step::NeedMore;
        if (pending_.size() >= 3 && pending_[2] == '[') return decode_csi(3, true, timed_out);
        if (pending_.size() >= 3 && pending_[2] == 'O') return decode_ss3(3, true, timed_out);
        consume(1);
        key(keys::kEsc);
        return Step::Done;
    }
    // Alt + key, sent by the terminal as ESC and the key.
    if (c >= 0x80) {
        // Alt + a non-ASCII character: no key code; swallow the whole character.
        const std::size_t len = std::max<std::size_t>(utf8_length(c), 1);
        if (pending_.size() < 1 + len && !timed_out) return Step::NeedMore;
        consume(std::min(pending_.size(), 1 + len));
        return Step::Done;
    }
    consume(2);
    switch (c) {
        case 0x0D: key(keys::kAltEnter); break;
        case 0x7F: case 0x08: key(keys::kAltBackspace); break;
        case 0x09: key(keys::kAltTab); break;
        default: if (c >= 0x20) key(alt_char(c)); break;
    }
    return Step::Done;
}

InputDecoder::Step InputDecoder::decode_csi(std::size_t at, bool alt, bool timed_out) {
    // Linux console F1-F5: ESC [ [ A .. ESC [ [ E.
    if (at < pending_.size() && pending_[at] == '[') {
        if (at + 1 >= pending_.size()) {
            if (!timed_out) return Step::NeedMore;
            consume(pending_.size());
            return Step::Done;
        }
        const auto f = static_cast<unsigned char>(pending_[at + 1]);
        if (f < 0x40 || f > 0x7E) {  // not a key: leave the byte to be decoded alone
            consume(at + 1);
            return Step::Done;
        }
        consume(at + 2);
        if (f >= 'A' && f <= 'E') key(named_key(Base::F, Mods{false, alt, false}, f - 'A' + 1, options_));
        return Step::Done;
    }
    // Parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, final byte 0x40-0x7E.
    std::size_t i = at;
    while (i < pending_.size() && pending_[i] >= 0x30 && pending_[i] <= 0x3F) ++i;
    const std::size_t params_end = i;
    while (i < pending_.size() && pending_[i] >= 0x20 && pending_[i] <= 0x2F) ++i;
    if (i - at > kMaxSequence) {  // runaway: drop it up to its final byte
        consume(i);
        skip_csi_ = true;
        return Step::Done;
    }
    if (i >= pending_.size()) {
        if (!timed_out) return Step::NeedMore;
        consume(pending_.size());
        return Step::Done;
    }
    const auto final_byte = static_cast<unsigned char>(pending_[i]);
    if (final_byte < 0x40 || final_byte > 0x7E) {
        // Broken sequence: drop it and decode the interrupting byte on its own.
        consume(i);
        return Step::Done;
    }
    const std::string params = pending_.substr(at, params_end - at);
    const bool has_intermediates = params_end != i;
    std::size_t end = i + 1;

    // Legacy X10 mouse report: ESC [ M and three raw bytes.
    if (final_byte == 'M' && params.empty() && !has_intermediates) {
        if (pending_.size() < end + 3) {
            if (!timed_out) return Step::NeedMore;
            consume(pending_.size());
            return Step::Done;
        }
        const int b = static_cast<unsigned char>(pending_[end]) - 32;
        const int x = static_cast<unsigned char>(pending_[end + 1]) - 33;
        const int y = static_cast<unsigned char>(pending_[end + 2]) - 33;
        consume(end + 3);
        if ((b & 3) != 3 && (b & (32 | 64)) == 0 && x >= 0 && y >= 0)
            events_.push_back(InputEvent{InputEvent::Kind::Mouse, keys::kMouse, {}, y, x, (b & 3) + 1});
        return Step::Done;
    }
    consume(end);
    if (has_intermediates) return Step::Done;

    // SGR mouse: ESC [ < b ; x ; y M (press) / m (release). Only presses are reported.
    if (!params.empty() && params[0] == '<') {
        const std::vector<int> p = csi_numbers(std::string_view(params).substr(1));
        const int b = param(p, 0, 0), x = param(p, 1, 0), y = param(p, 2, 0);
        if (final_byte == 'M' && (b & 3) != 3 && (b & (32 | 64)) == 0 && x >= 1 && y >= 1)
            events_.push_back(InputEvent{InputEvent::Kind::Mouse, keys::kMouse, {}, y - 1, x - 1, (b & 3) + 1});
        return Step::Done;
    }
    // Other private sequences are replies to queries we do not make.
    if (!params.empty() && (params[0] < '0' || params[0] > ';')) return Step::Done;

    const std::vector<int> p = csi_numbers(params);
    Mods mods = mods_from_param(param(p, 1, 1));
    mods.alt = mods.alt || alt;
    const auto coded = [&](int code, Mods m, bool extra_alt) {
        m.alt = m.alt || extra_alt;
        bool rejected = false;
        key(coded_key(code, m, options_, rejected));
        if (rejected) ++rejected_;
    };

    if (const int code = final_letter_key(final_byte, mods, options_); code != 0) {
        key(code);
        return Step::Done;
    }
    switch (final_byte) {
        case 'Z': key(mods.alt ? keys::kAltTab : keys::kShiftTab); break;
        // rxvt: Shift+arrows as ESC [ a .. d.
        case 'a': key(named_key(Base::Up, mods, 0, options_)); break;
        case 'b': key(named_key(Base::Down, mods, 0, options_)); break;
        case 'c': key(named_key(Base::Right, mods, 0, options_)); break;
        case 'd': key(named_key(Base::Left, mods, 0, options_)); break;
        case 'u': coded(param(p, 0, 0), mods_from_param(param(p, 1, 1)), alt); break;
        case '~': case '^': case '$': case '@': {
            const int n = param(p, 0, 0);
            if (n == 200) {
                in_paste_ = true;
                paste_.clear();
                break;
            }
            if (n == 27) {  // modifyOtherKeys: ESC [ 27 ; mods ; code ~
                coded(param(p, 2, 0), mods_from_param(param(p, 1, 1)), alt);
                break;
            }
            // rxvt puts the modifier in the final byte.
            if (final_byte == '^') mods.ctrl = true;
            if (final_byte == '$') mods.shift = true;
            if (final_byte == '@') mods.ctrl = mods.shift = true;
            Base base = Base::F;
            int fkey = 0;
            switch (n) {
                case 1: case 7: base = Base::Home; break;
                case 2: base = Base::Ins; break;
                case 3: base = Base::Del; break;
                case 4: case 8: base = Base::End; break;
                case 5: base = Base::PgUp; break;
                case 6: base = Base::PgDn; break;
                case 11: case 12: case 13: case 14: case 15: fkey = n - 10; break;
                case 17: case 18: case 19: case 20: case 21: fkey = n - 11; break;
                case 23: case 24: fkey = n - 12; break;
                default: return Step::Done;
            }
            key(named_key(base, mods, fkey, options_));
            break;
        }
        default: break;
    }
    return Step::Done;
}

InputDecoder::Step InputDecoder::decode_ss3(std::size_t at, bool alt, bool timed_out) {
    std::size_t i = at;
    while (i < pending_.size() && pending_[i] >= 0x30 && pending_[i] <= 0x3F) ++i;
    if (i - at > kMaxSequence) {
        consume(i);
        skip_csi_ = true;
        return Step::Done;
    }
    if (i >= pending_.size()) {
        if (!timed_out) return Step::NeedMore;
        // "ESC O" and nothing else was Alt+Shift+O.
        if (i == at && !alt) key(keys::alt_letter('O'));
        consume(pending_.size());
        return Step::Done;
    }
    const auto final_byte = static_cast<unsigned char>(pending_[i]);
    if (final_byte < 0x40 || final_byte > 0x7E) {
        consume(i);
        return Step::Done;
    }
    // Some terminals put the modifier in SS3 sequences: ESC O 5 P or ESC O 1;5 P.
    const std::vector<int> p = csi_numbers(pending_.substr(at, i - at));
    consume(i + 1);
    Mods mods = mods_from_param(p.empty() ? 1 : param(p, p.size() - 1, 1));
    mods.alt = mods.alt || alt;
    if (const int code = final_letter_key(final_byte, mods, options_); code != 0) {
        key(code);
        return Step::Done;
    }
    switch (final_byte) {
        case 'M': key(named_key(Base::Enter, mods, 0, options_)); break;  // keypad Enter
        // rxvt: Ctrl+arrows as ESC O a .. d.
        case 'a': key(keys::kCtrlUp); break;
        case 'b': key(keys::kCtrlDown); break;
        case 'c': key(keys::kCtrlRight); break;
        case 'd': key(keys::kCtrlLeft); break;
        default:
            // Keypad in application mode: ESC O j .. y and X.
            if (final_byte >= 'j' && final_byte <= 'y') key("*+,-./0123456789"[final_byte - 'j']);
            else if (final_byte == 'X') key('=');
            break;
    }
    return Step::Done;
}

InputDecoder::Step InputDecoder::decode_utf8(bool timed_out) {
    const auto lead = static_cast<unsigned char>(pending_[0]);
    const std::size_t len = utf8_length(lead);
    if (len == 0) {
        consume(1);
        ++rejected_;
        return Step::Done;
    }
    for (std::size_t k = 1; k < len && k < pending_.size(); ++k) {
        if ((static_cast<unsigned char>(pending_[k]) & 0xC0) != 0x80) {  // truncated character
            consume(k);
            ++rejected_;
            return Step::Done;
        }
    }
    if (pending_.size() < len) {
        if (!timed_out) return Step::NeedMore;
        consume(pending_.size());
        ++rejected_;
        return Step::Done;
    }
    std::size_t pos = 0;
    const char32_t ch = tarvo::decode_utf8(std::string_view(pending_).substr(0, len), pos);
    consume(len);
    const std::optional<std::uint8_t> byte = ch == 0xFFFD ? std::nullopt : unicode_to_cp850(ch);
    if (byte) {
        key(*byte);
    } else {
        ++rejected_;  // CP850 lacks it: never typed as something else
    }
    return Step::Done;
}

}  // namespace tarvo
