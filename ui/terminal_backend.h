// The display backend on a real terminal: ncursesw draws the 25 x 80 screen with the
// menu bar above and the status bar below (80 x 27 cells at least, centred on a larger
// terminal; a smaller one shows a notice and ignores what is typed); input is read raw
// from the terminal and decoded by InputDecoder. The terminal is restored on every way
// out of the program: destruction, exit(), an uncaught exception, termination signals
// (then the signal's usual exit) and crashes (then the signal's default action).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/backend.h"
#include "ui/input_decoder.h"

namespace tarvo {

namespace terminal {

// The character a CP850 byte is shown as: the code page's own character, the classic
// PC glyphs (☺ ☻ ♥ ... ▼) for the control bytes 0x01-0x1F and ⌂ for 0x7F.
char32_t display_glyph(std::uint8_t cp850);

// How a colour attribute (low nibble foreground, high nibble background, 8-15 bright)
// is shown on a terminal with `colours` colours. fg/bg are terminal colour numbers
// (-1: the terminal's default); bright foregrounds become bold with fewer than 16
// colours; without colours a light background is shown reversed.
struct CellStyle {
    int fg = -1, bg = -1;
    bool bold = false;
    bool reverse = false;
    bool operator==(const CellStyle&) const = default;
};
// `own_palette`: on 256-colour terminals use fixed colours close to the program's
// palette instead of the terminal's 16 themed ones.
CellStyle cell_style(std::uint8_t attr, int colours, bool own_palette);

std::string base64(std::string_view bytes);
// The OSC 52 sequence that puts UTF-8 text on the terminal's clipboard.
std::string osc52(std::string_view utf8);

// The notice shown instead of the screen when the terminal is too small, as lines of
// at most `cols` characters (UTF-8); once a key was typed blind it also says that keys
// are ignored until then.
std::string small_terminal_notice(int rows, int cols, bool keys_ignored = false);

// Where the picture (menu row, the 25 x 80 screen, status row: 27 x 80) starts on a
// terminal of rows x cols: centred on a larger terminal.
struct Origin {
    int row = 0, col = 0;
    bool operator==(const Origin&) const = default;
};
Origin screen_origin(int rows, int cols);

// An event read from a terminal of rows x cols as the program is to see it: mouse
// coordinates counted from the picture's corner (a click beside it is dropped); while
// the terminal is too small for the picture, keys, pastes and clicks are dropped (they
// were typed blind, the notice was showing). Resizes always pass.
std::optional<InputEvent> event_for_program(const InputEvent& event, int rows, int cols);

}  // namespace terminal

class TerminalBackend final : public Backend {
public:
    struct Options {
        InputDecoder::Options input;
        bool mouse = true;             // report clicks (SGR mouse)
        bool bracketed_paste = true;
        bool modify_other_keys = true; // xterm modifyOtherKeys level 1 (Ctrl+Enter)
        bool own_palette = true;       // see terminal::cell_style
        std::chrono::milliseconds beep_interval{150};  // bells closer than this are merged
    };

    // Takes over the terminal on stdin/stdout. Throws std::runtime_error when they are
    // not a terminal or the terminal type is unknown, std::logic_error when another
    // TerminalBackend is alive.
    TerminalBackend();
    explicit TerminalBackend(Options options);
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void present(const Screen& screen, const Chrome& chrome) override;
    std::optional<InputEvent> poll(std::chrono::milliseconds timeout) override;
    void beep(int frequency_hz, int duration_ms) override;
    Clipboard& clipboard() override;

    // Gives the terminal back as it was found (also done by the destructor). Afterwards
    // present() and poll() do nothing.
    void restore();
    // The terminal has room for the screen and its chrome (80 x 27).
    bool big_enough() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarvo
