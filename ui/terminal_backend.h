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
    [[nodiscard]] std::optional<InputEvent> poll(std::chrono::milliseconds timeout) override;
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
