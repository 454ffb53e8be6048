// What the toolkit needs from a display: draw the screen with the main-window chrome
// around it, deliver input events, ring, and reach a clipboard. Two implementations:
// the terminal (ncursesw) and the headless one used by tests.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ui/screen.h"

namespace tarvo {

// The main window's chrome, drawn around the 25 x 80 grid: the menu bar (or tool bar)
// on the terminal row above it, the status bar on the row below.
struct Chrome {
    struct MenuTitle {
        std::string label;   // CP850, accelerator marker removed
        int accelerator = -1;  // index of the accelerator letter in label, -1 when none
        bool enabled = true;
    };
    std::vector<MenuTitle> menu;  // top-level menu titles, left to right
    int highlighted = -1;         // menu title shown selected, -1 for none
    struct StatusPart {
        std::string text;  // CP850
        int width = 0;     // cells; 0 = the rest of the row
    };
    std::vector<StatusPart> status;
    bool operator==(const Chrome&) const = default;
};

struct InputEvent {
    enum class Kind { Key, Paste, Mouse, Resize };
    Kind kind = Kind::Key;
    int key = 0;           // Kind::Key: the key code (ui/keys.h) or a CP850 character
    std::string text;      // Kind::Paste: the pasted text, UTF-8
    int row = 0, col = 0;  // Kind::Mouse: terminal cell (row 0 = the menu bar row)
    int button = 0;        // Kind::Mouse: 1 = left, 2 = middle, 3 = right
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void set_text(const std::string& utf8) = 0;
    // The last text known: set here or pasted in; empty when nothing.
    virtual std::string text() const = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Shows the screen and the chrome (a backend may skip what did not change).
    virtual void present(const Screen& screen, const Chrome& chrome) = 0;
    // Next input event, waiting at most `timeout` (negative = wait for ever, 0 = peek).
    virtual std::optional<InputEvent> poll(std::chrono::milliseconds timeout) = 0;
    virtual void beep(int frequency_hz, int duration_ms) = 0;
    virtual Clipboard& clipboard() = 0;
};

}  // namespace tarvo
