// The backend of the tests: input comes from a script (keys, typed text, pastes, mouse
// clicks and "let N ms pass" steps that advance a fake clock), every screen shown is
// kept, every message box and answer is recorded; a text still in UTF-8 throws GarbledText.
// When the script runs out while the
// program waits for input, poll throws ScriptExhausted carrying the screen dump, so
// that a test fails showing the screen it stopped on.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/clock.h"
#include "ui/backend.h"

namespace tarvo {

class ScriptExhausted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown when the screen, the bars or a message box show the bytes of a UTF-8 text (a
// source literal that missed its conversion to code page 850: "├║ltimo" for "último"),
// so that a test fails where such a text shows.
class GarbledText : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// One step of an input script: a key code (int), UTF-8 text typed character by
// character (a string), or one of the structs below.
struct Wait {
    int ms = 0;
};
struct Paste {
    std::string utf8;
};
struct Click {
    int row = 0, col = 0;  // backend rows: 0 the menu row, 1..25 the screen rows
    int button = 1;
};
// A click on a screen cell (grid row 0..24).
inline Click click_screen(int row, int col) { return {row + 1, col, 1}; }

class ScriptItem {
public:
    ScriptItem(int key) : v_(key) {}
    ScriptItem(const char* utf8) : v_(std::string(utf8)) {}
    ScriptItem(std::string utf8) : v_(std::move(utf8)) {}
    ScriptItem(Wait w) : v_(w) {}
    ScriptItem(Paste p) : v_(std::move(p)) {}
    ScriptItem(Click c) : v_(c) {}
    const std::variant<int, std::string, Wait, Paste, Click>& get() const { return v_; }

private:
    std::variant<int, std::string, Wait, Paste, Click> v_;
};

class MemoryClipboard : public Clipboard {
public:
    void set_text(const std::string& utf8) override { text_ = utf8; }
    std::string text() const override { return text_; }

private:
    std::string text_;
};

class HeadlessBackend : public Backend {
public:
    // Installs its fake clock as the program's clock for its lifetime.
    explicit HeadlessBackend(Date date = Date::from_dmy(1, 3, 2021), int seconds = 9 * 3600);
    ~HeadlessBackend() override;

    // Appends steps to the script.
    HeadlessBackend& script(std::initializer_list<ScriptItem> items);
    HeadlessBackend& script(const std::vector<ScriptItem>& items);
    std::size_t pending() const { return steps_.size(); }

    void present(const Screen& screen, const Chrome& chrome) override;
    [[nodiscard]] std::optional<InputEvent> poll(std::chrono::milliseconds timeout) override;
    void beep(int frequency_hz, int duration_ms) override;
    Clipboard& clipboard() override { return clipboard_; }
    void note_dialog(const DialogNote& note) override;

    FakeClock& fake_clock() { return clock_; }
    const std::vector<DialogNote>& dialogs() const { return dialogs_; }
    // Notes of one kind ("yesno", "error", "mens" ...).
    std::vector<DialogNote> dialogs(std::string_view kind) const;
    int beeps() const { return beeps_; }
    const Chrome& last_chrome() const { return chrome_; }
    // The menu titles opened (shown highlighted), in order, as UTF-8.
    const std::vector<std::string>& titles_opened() const { return titles_opened_; }
    // The last screen shown as UTF-8 text, the menu row above and the status row below.
    std::string dump() const;

private:
    struct Step {
        InputEvent event;
        int wait_ms = -1;  // >= 0: a wait step
    };
    void add(const ScriptItem& item);

    FakeClock clock_;
    MemoryClipboard clipboard_;
    std::deque<Step> steps_;
    std::vector<DialogNote> dialogs_;
    Screen screen_;
    Chrome chrome_;
    int beeps_ = 0;
    std::vector<std::string> titles_opened_;
    std::int64_t idle_ms_ = 0;  // time waited in a row with an empty script
};

}  // namespace tarvo
