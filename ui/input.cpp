#include "ui/input.h"

#include <algorithm>

#include "core/clock.h"
#include "ui/keys.h"

namespace tarvo {
namespace {

int code_of(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::Key: return e.key;
        case InputEvent::Kind::Paste: return keys::kPaste;
        case InputEvent::Kind::Mouse: return keys::kMouse;
        case InputEvent::Kind::Resize: return keys::kResize;
    }
    return 0;
}

InputEvent key_event(int key) {
    InputEvent e;
    e.key = key;
    return e;
}

}  // namespace

Input::Input(Backend& backend, Screen& screen, std::function<Chrome()> chrome)
    : backend_(backend), screen_(screen), chrome_(std::move(chrome)), quiet_since_ms_(clock().monotonic_ms()) {}

void Input::present() {
    Chrome chrome = chrome_ ? chrome_() : Chrome{};
    if (screen_.version() == presented_version_ && presented_chrome_ && *presented_chrome_ == chrome) return;
    backend_.present(screen_, chrome);
    presented_version_ = screen_.version();
    presented_chrome_ = std::move(chrome);
}

int Input::key_of(const InputEvent& e) {
    if (e.kind == InputEvent::Kind::Paste) pasted_ = e.text;
    if (e.kind == InputEvent::Kind::Mouse) last_mouse_ = e;
    if (e.kind == InputEvent::Kind::Resize) presented_chrome_.reset();  // draw everything again
    return code_of(e);
}

std::int64_t Input::next_timer_due() const {
    std::int64_t due = -1;
    for (const Timer& t : timers_)
        if (due < 0 || t.due_ms < due) due = t.due_ms;
    return due;
}

void Input::run_timers() {
    if (in_timers_ || timers_.empty()) return;
    in_timers_ = true;
    const std::int64_t now = clock().monotonic_ms();
    std::vector<int> due;
    for (const Timer& t : timers_)
        if (t.due_ms <= now) due.push_back(t.id);
    for (int id : due) {
        auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == id; });
        if (it == timers_.end()) continue;  // removed by an earlier action
        it->due_ms = now + it->interval_ms;
        auto action = it->action;
        try {
            action();
        } catch (...) {
            in_timers_ = false;
            throw;
        }
    }
    in_timers_ = false;
}

std::optional<InputEvent> Input::next_event(std::chrono::milliseconds timeout, std::int64_t start) {
    if (!queue_.empty()) {
        InputEvent e = queue_.front();
        queue_.pop_front();
        return e;
    }
    for (;;) {
        run_timers();
        const std::int64_t now = clock().monotonic_ms();
        std::int64_t wait = timeout.count() < 0 ? -1 : std::max<std::int64_t>(0, timeout.count() - (now - start));
        const std::int64_t due = next_timer_due();
        if (due >= 0) {
            const std::int64_t until = std::max<std::int64_t>(0, due - now);
            wait = wait < 0 ? until : std::min(wait, until);
        }
        present();
        if (auto e = backend_.poll(std::chrono::milliseconds(wait))) return e;
        if (timeout.count() == 0) return std::nullopt;
        if (timeout.count() > 0 && clock().monotonic_ms() - start >= timeout.count()) return std::nullopt;
    }
}

int Input::read_key(std::chrono::milliseconds timeout, Mode mode) {
    present();
    const std::int64_t start = clock().monotonic_ms();
    // A clock set back (a test's) does not put the quiet time in the future.
    quiet_since_ms_ = std::min(quiet_since_ms_, start);
    for (IdleHook& h : idle_hooks_) h.last_run_ms = std::min(h.last_run_ms, start);
    // Idle hooks only where the program really waits for the operator.
    const bool idle_here = timeout.count() != 0 && mode != Mode::Raw;
    for (;;) {
        std::chrono::milliseconds left = timeout;
        if (timeout.count() > 0)
            left = std::chrono::milliseconds(std::max<std::int64_t>(0, timeout.count() - (clock().monotonic_ms() - start)));
        std::chrono::milliseconds wait = left;
        bool idle_wait = false;
        if (idle_here && !in_idle_ && queue_.empty()) {
            const std::int64_t due = next_idle_due();
            if (due >= 0) {
                const std::int64_t now = clock().monotonic_ms();
                if (due <= now) {
                    run_idle_hooks();
                    continue;
                }
                if (left.count() < 0 || due - now < left.count()) {
                    wait = std::chrono::milliseconds(due - now);
                    idle_wait = true;
                }
            }
        }
        auto event = next_event(wait, clock().monotonic_ms());
        if (!event) {
            if (idle_wait) continue;  // the quiet time is up: the idle hooks, then wait on
            return 0;
        }
        quiet_since_ms_ = clock().monotonic_ms();
        int key = key_of(*event);
        last_bound_ = false;
        if (mode != Mode::Raw && key_hook_) {
            key = key_hook_(key);
            if (key == 0) {
                if (timeout.count() == 0) return 0;
                if (timeout.count() > 0 && clock().monotonic_ms() - start >= timeout.count()) return 0;
                continue;
            }
        }
        if (mode == Mode::Normal) {
            auto it = bindings_.find(key);
            const bool running = std::find(running_bindings_.begin(), running_bindings_.end(), key) != running_bindings_.end();
            if (it != bindings_.end() && !it->second.empty() && it->second.back() && !running) {
                KeyAction action = it->second.back();
                running_bindings_.push_back(key);
                try {
                    action(key);
                } catch (...) {
                    running_bindings_.pop_back();
                    throw;
                }
                running_bindings_.pop_back();
                last_bound_ = true;
            }
        }
        last_key_ = key;
        if (mode != Mode::Raw) {
            auto hooks = after_key_hooks_;
            for (auto& [id, hook] : hooks) hook(key);
        }
        return key;
    }
}

std::int64_t Input::next_idle_due() const {
    std::int64_t due = -1;
    for (const IdleHook& h : idle_hooks_) {
        const std::int64_t at = std::max(quiet_since_ms_, h.last_run_ms) + h.interval_ms;
        if (due < 0 || at < due) due = at;
    }
    return due;
}

void Input::run_idle_hooks() {
    // A key already on its way is taken first: the operator (or the script) is typing.
    present();
    if (auto e = backend_.poll(std::chrono::milliseconds(0))) {
        queue_.push_back(*e);
        return;
    }
    const std::int64_t now = clock().monotonic_ms();
    std::vector<int> due;
    for (const IdleHook& h : idle_hooks_)
        if (std::max(quiet_since_ms_, h.last_run_ms) + h.interval_ms <= now) due.push_back(h.id);
    in_idle_ = true;
    for (int id : due) {
        auto it = std::find_if(idle_hooks_.begin(), idle_hooks_.end(), [&](const IdleHook& h) { return h.id == id; });
        if (it == idle_hooks_.end()) continue;  // removed by an earlier hook
        it->last_run_ms = now;
        auto action = it->action;
        try {
            action();
        } catch (...) {
            in_idle_ = false;
            throw;
        }
    }
    in_idle_ = false;
}

int Input::inkey(double seconds, Mode mode) {
    if (seconds <= 0) return read_key(kForever, mode);
    return read_key(std::chrono::milliseconds(std::int64_t(seconds * 1000 + 0.5)), mode);
}

int Input::next_key() {
    if (queue_.empty()) {
        present();
        if (auto e = backend_.poll(std::chrono::milliseconds(0))) queue_.push_back(*e);
    }
    return queue_.empty() ? 0 : code_of(queue_.front());
}

void Input::push_front(int key) { queue_.push_front(key_event(key)); }

void Input::push_front(const std::vector<int>& keys) {
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) push_front(*it);
}

void Input::push_back(int key) { queue_.push_back(key_event(key)); }


Input::KeyAction Input::set_key(int key, KeyAction action) {
    auto& stack = bindings_[key];
    KeyAction previous;
    if (stack.empty()) stack.push_back(std::move(action));
    else {
        previous = std::move(stack.back());
        stack.back() = std::move(action);
    }
    return previous;
}

void Input::push_key(int key, KeyAction action) { bindings_[key].push_back(std::move(action)); }

void Input::pop_key(int key) {
    auto it = bindings_.find(key);
    if (it == bindings_.end() || it->second.empty()) return;
    it->second.pop_back();
    if (it->second.empty()) bindings_.erase(it);
}

Input::KeyAction Input::binding(int key) const {
    auto it = bindings_.find(key);
    return it == bindings_.end() || it->second.empty() ? KeyAction{} : it->second.back();
}

std::vector<int> Input::bound_keys() const {
    std::vector<int> out;
    for (const auto& [key, stack] : bindings_)
        if (!stack.empty() && stack.back()) out.push_back(key);
    return out;
}

int Input::add_after_key_hook(std::function<void(int)> hook) {
    after_key_hooks_.emplace_back(next_id_, std::move(hook));
    return next_id_++;
}

void Input::remove_after_key_hook(int id) {
    std::erase_if(after_key_hooks_, [id](const auto& h) { return h.first == id; });
}

int Input::add_idle_hook(std::chrono::milliseconds interval, std::function<void()> hook) {
    const std::int64_t ms = std::max<std::int64_t>(1, interval.count());
    idle_hooks_.push_back({next_id_, ms, clock().monotonic_ms(), std::move(hook)});
    return next_id_++;
}

void Input::remove_idle_hook(int id) {
    std::erase_if(idle_hooks_, [id](const IdleHook& h) { return h.id == id; });
}

int Input::add_timer(std::chrono::milliseconds interval, std::function<void()> action) {
    const std::int64_t ms = std::max<std::int64_t>(1, interval.count());
    timers_.push_back({next_id_, ms, clock().monotonic_ms() + ms, std::move(action)});
    return next_id_++;
}

void Input::remove_timer(int id) {
    std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

std::optional<std::string> Input::take_pasted_text() {
    std::optional<std::string> s = std::move(pasted_);
    pasted_.reset();
    return s;
}

}  // namespace tarvo
