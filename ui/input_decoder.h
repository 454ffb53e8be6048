// Turns the raw bytes a terminal sends into input events with the key codes of
// ui/keys.h. Pure: it is fed bytes and told how long the input has been quiet (to
// resolve a lone Esc), so it is tested with byte tables and no terminal.
//
// Understood: UTF-8 characters (converted to CP850; a character CP850 lacks is dropped
// and counted as rejected so that the caller can beep), control keys, ESC-prefixed Alt
// keys, CSI and SS3 sequences of xterm, VT220, rxvt and the Linux console (cursor and
// editing keys, F1-F12, xterm modifier parameters), modifyOtherKeys and CSI-u keys,
// bracketed paste and SGR (and legacy X10) mouse reports. Sequences not understood are
// consumed whole and ignored.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "ui/backend.h"

namespace tarvo {

class InputDecoder {
public:
    struct Options {
        // Terminals and desktops often keep Alt+Fn for themselves: Ctrl+Fn then stands
        // for Alt+Fn. Off: Ctrl+Fn gives its own codes (keys::ctrl_function_key).
        bool ctrl_fkeys_as_alt = true;
        // How long a lone ESC waits for the rest of a sequence before it is the Esc key.
        std::chrono::milliseconds esc_delay{50};
        // A paste whose end marker never arrives is delivered after this much quiet.
        std::chrono::milliseconds paste_delay{1500};
    };

    InputDecoder() : InputDecoder(Options{}) {}
    explicit InputDecoder(Options options) : options_(options) {}

    // Bytes read from the terminal, in order; a sequence may be split across calls.
    void feed(std::string_view bytes);
    // No byte has arrived for `quiet`: resolves what waits for a timeout (a lone ESC
    // becomes Esc, an unfinished sequence is dropped, an unterminated paste delivered).
    void idle(std::chrono::milliseconds quiet);

    // The next decoded event, if any.
    bool has_event() const { return !events_.empty(); }
    InputEvent next();

    // True while bytes are held for a sequence that is not complete yet; the caller
    // should call idle() once the input has been quiet for wait_limit().
    bool waiting() const { return !pending_.empty() || in_paste_; }
    std::chrono::milliseconds wait_limit() const { return in_paste_ ? options_.paste_delay : options_.esc_delay; }

    // Characters dropped because CP850 lacks them (or invalid UTF-8) since the last call.
    int take_rejected() { int n = rejected_; rejected_ = 0; return n; }

    const Options& options() const { return options_; }

private:
    // Outcome of trying to decode at the start of pending_.
    enum class Step { Done, NeedMore };

    Step decode_one(bool timed_out);
    Step decode_escape(bool timed_out);
    // Parses a CSI (after "ESC [") or SS3 (after "ESC O") sequence starting at `at`;
    // `alt` when an extra ESC came before it.
    Step decode_csi(std::size_t at, bool alt, bool timed_out);
    Step decode_ss3(std::size_t at, bool alt, bool timed_out);
    Step decode_utf8(bool timed_out);
    void paste_bytes();
    void consume(std::size_t n) { pending_.erase(0, n); }
    void key(int code) { if (code != 0) events_.push_back(InputEvent{InputEvent::Kind::Key, code, {}, 0, 0, 0}); }

    Options options_;
    std::string pending_;
    std::deque<InputEvent> events_;
    bool in_paste_ = false;
    bool skip_csi_ = false;  // dropping the rest of an overlong sequence
    std::string paste_;
    int rejected_ = 0;
};

}  // namespace tarvo
