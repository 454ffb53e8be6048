// The one read-key routine every wait of the program goes through (INKEY). Before waiting
// it shows the screen and the chrome when they changed; while waiting it runs the timers
// (the status-bar refresh) and, once the keyboard has been quiet for a while, the idle
// hooks (the agenda's reminders); a key read passes the key hook (menu and tool-bar
// events), the key bindings (SET KEY) and the after-key hooks (the agenda's reminders).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/backend.h"
#include "ui/screen.h"

namespace tarvo {

class Input {
public:
    using KeyAction = std::function<void(int key)>;
    static constexpr std::chrono::milliseconds kForever{-1};

    // What a read passes a key through.
    enum class Mode {
        Normal,  // key hook, bindings, after-key hooks: entry fields and main loops
        Plain,   // key hook and after-key hooks, no bindings: INKEY
        Raw,     // nothing: modal boxes and pull-down menus
    };

    Input(Backend& backend, Screen& screen, std::function<Chrome()> chrome);

    // Next key, waiting at most `timeout` (kForever = for ever, 0 = take one that is
    // waiting). 0 when none came. Paste events give keys::kPaste (the text is kept for
    // pasted_text()), mouse clicks keys::kMouse (see last_mouse()).
    int read_key(std::chrono::milliseconds timeout = kForever, Mode mode = Mode::Normal);
    // INKEY(seconds): 0 waits for ever (as the classic INKEY(0)).
    int inkey(double seconds, Mode mode = Mode::Plain);
    // NEXTKEY: the key that is waiting, without taking it; 0 when none.
    int next_key();
    int last_key() const { return last_key_; }  // LASTKEY
    // Whether the last key read ran a key binding.
    bool last_key_bound() const { return last_bound_; }

    // KEYBOARD: the keys are read next, before anything typed.
    void push_front(int key);
    void push_front(const std::vector<int>& keys);
    void push_back(int key);

    // SET KEY. Each key has a stack of bindings; the top one runs when the key is read
    // (not while it is already running). set_key replaces the top and returns the
    // previous action; push_key/pop_key keep the previous one for restoring.
    KeyAction set_key(int key, KeyAction action);
    void push_key(int key, KeyAction action);  // an empty action unbinds for the while
    void pop_key(int key);
    KeyAction binding(int key) const;
    // The keys whose binding on top is an action (not unbound for the while).
    std::vector<int> bound_keys() const;

    // After-key hooks run after every key of a Normal or Plain read. Returns an id.
    int add_after_key_hook(std::function<void(int key)> hook);
    void remove_after_key_hook(int id);

    // The key hook: sees every key of a Normal or Plain read first and returns the key
    // to go on with, or 0 when it took the key.
    void set_key_hook(std::function<int(int key)> hook) { key_hook_ = std::move(hook); }

    // Idle hooks: the safe point for something that opens a box of its own while the
    // program waits for a key. A hook runs from a read that waits (not a zero-time poll)
    // in Normal or Plain mode, once no key has come for `interval` and again after every
    // further `interval` of quiet; never while a key is waiting (typed ahead, pushed by
    // the program or next in a test's script), never from a Raw read (modal boxes,
    // pull-down menus) and never from inside an idle hook. Timers, by contrast, run in
    // every wait and must not read keys. Returns an id.
    int add_idle_hook(std::chrono::milliseconds interval, std::function<void()> hook);
    void remove_idle_hook(int id);

    // Timers run while a read waits. Returns an id.
    int add_timer(std::chrono::milliseconds interval, std::function<void()> action);
    void remove_timer(int id);

    const InputEvent& last_mouse() const { return last_mouse_; }
    // The text of the last paste event; nothing once taken (or when none came).
    [[nodiscard]] std::optional<std::string> take_pasted_text();

    // Ends the entry-field read in progress after the current key (a hot key's action
    // leaving the form). The read clears it.
    void kill_read() { kill_read_ = true; }
    bool read_killed() const { return kill_read_; }
    void clear_kill_read() { kill_read_ = false; }

    // Shows the screen and the chrome now when they changed.
    void present();
    Backend& backend() { return backend_; }

private:
    [[nodiscard]] std::optional<InputEvent> next_event(std::chrono::milliseconds timeout, std::int64_t start);
    int key_of(const InputEvent& event);
    void run_timers();
    std::int64_t next_timer_due() const;
    // When the next idle hook is due (monotonic ms); -1 when none is registered.
    std::int64_t next_idle_due() const;
    // Runs the idle hooks that are due, unless a key turns out to be waiting (it is queued).
    void run_idle_hooks();

    Backend& backend_;
    Screen& screen_;
    std::function<Chrome()> chrome_;
    std::uint64_t presented_version_ = ~0ull;
    std::optional<Chrome> presented_chrome_;

    std::deque<InputEvent> queue_;
    std::map<int, std::vector<KeyAction>> bindings_;
    std::vector<int> running_bindings_;
    std::vector<std::pair<int, std::function<void(int)>>> after_key_hooks_;
    std::function<int(int)> key_hook_;
    struct Timer {
        int id;
        std::int64_t interval_ms;
        std::int64_t due_ms;
        std::function<void()> action;
    };
    std::vector<Timer> timers_;
    int next_id_ = 1;
    bool in_timers_ = false;
    struct IdleHook {
        int id;
        std::int64_t interval_ms;
        std::int64_t last_run_ms;  // when it last ran (or was added)
        std::function<void()> action;
    };
    std::vector<IdleHook> idle_hooks_;
    bool in_idle_ = false;
    std::int64_t quiet_since_ms_ = 0;  // when the last key was taken

    InputEvent last_mouse_;
    std::optional<std::string> pasted_;
    int last_key_ = 0;
    bool last_bound_ = false;
    bool kill_read_ = false;
};

}  // namespace tarvo
