#include "ui/headless.h"

#include <functional>

#include "core/cp850.h"
#include "core/text.h"

namespace tarvo {

HeadlessBackend::HeadlessBackend(Date date, int seconds) : clock_(date, seconds) { set_clock(&clock_); }

HeadlessBackend::~HeadlessBackend() { set_clock(nullptr); }

void HeadlessBackend::add(const ScriptItem& item) {
    std::visit(
        [this](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            Step step;
            if constexpr (std::is_same_v<T, int>) {
                step.event.key = v;
                steps_.push_back(step);
            } else if constexpr (std::is_same_v<T, std::string>) {
                for (char c : utf8_to_cp850(v).text) {
                    step.event.key = static_cast<unsigned char>(c);
                    steps_.push_back(step);
                }
            } else if constexpr (std::is_same_v<T, Wait>) {
                step.wait_ms = std::max(0, v.ms);
                steps_.push_back(step);
            } else if constexpr (std::is_same_v<T, Paste>) {
                step.event.kind = InputEvent::Kind::Paste;
                step.event.text = v.utf8;
                steps_.push_back(step);
            } else {
                step.event.kind = InputEvent::Kind::Mouse;
                step.event.row = v.row;
                step.event.col = v.col;
                step.event.button = v.button;
                steps_.push_back(step);
            }
        },
        item.get());
}

HeadlessBackend& HeadlessBackend::script(std::initializer_list<ScriptItem> items) {
    for (const auto& i : items) add(i);
    return *this;
}

HeadlessBackend& HeadlessBackend::script(const std::vector<ScriptItem>& items) {
    for (const auto& i : items) add(i);
    return *this;
}

namespace {

void refuse_garbled(std::string_view where, std::string_view cp850, const std::function<std::string()>& context) {
    const std::size_t at = find_utf8_sequence(cp850);
    if (at == std::string_view::npos) return;
    throw GarbledText("UTF-8 bytes shown as code page 850 in " + std::string(where) + ": \"" + cp850_to_utf8(cp850) +
                      "\" (a text that missed cp())\n" + context());
}

}  // namespace

void HeadlessBackend::present(const Screen& screen, const Chrome& chrome) {
    const int shown = chrome.highlighted;
    if (shown >= 0 && shown < int(chrome.menu.size()) && shown != chrome_.highlighted)
        titles_opened_.push_back(cp850_to_utf8(chrome.menu[std::size_t(shown)].label));
    screen_ = screen;
    chrome_ = chrome;
    const auto context = [this] { return dump(); };
    for (int r = 0; r < Screen::kRows; ++r) refuse_garbled("a screen row", screen.bytes(r, 0, Screen::kCols), context);
    for (const Chrome::MenuTitle& t : chrome.menu) refuse_garbled("a menu title", t.label, context);
    for (const Chrome::Tool& t : chrome.tools) refuse_garbled("a tool button", t.label, context);
    for (const Chrome::StatusPart& p : chrome.status) refuse_garbled("the status bar", p.text, context);
}

void HeadlessBackend::note_dialog(const DialogNote& note) {
    dialogs_.push_back(note);
    const auto context = [this] { return dump(); };
    refuse_garbled("the title of a " + note.kind + " box", note.title, context);
    refuse_garbled("a " + note.kind + " box", note.text, context);
}

std::optional<InputEvent> HeadlessBackend::poll(std::chrono::milliseconds timeout) {
    std::int64_t left = timeout.count();
    for (;;) {
        if (steps_.empty()) {
            if (left < 0) throw ScriptExhausted("the input script ran out while the program waits for a key:\n" + dump());
            if (left == 0) return std::nullopt;
            idle_ms_ += left;
            if (idle_ms_ > 3600 * 1000)
                throw ScriptExhausted("the input script ran out; the program kept waiting for an hour:\n" + dump());
            clock_.advance(std::chrono::milliseconds(left));
            return std::nullopt;
        }
        Step& step = steps_.front();
        if (step.wait_ms < 0) {
            idle_ms_ = 0;
            InputEvent e = step.event;
            steps_.pop_front();
            return e;
        }
        if (left == 0) return std::nullopt;
        if (left < 0 || step.wait_ms <= left) {
            clock_.advance(std::chrono::milliseconds(step.wait_ms));
            if (left > 0) left -= step.wait_ms;
            steps_.pop_front();
            continue;
        }
        step.wait_ms -= int(left);
        clock_.advance(std::chrono::milliseconds(left));
        return std::nullopt;
    }
}

void HeadlessBackend::beep(int, int) { ++beeps_; }

std::vector<DialogNote> HeadlessBackend::dialogs(std::string_view kind) const {
    std::vector<DialogNote> out;
    for (const auto& d : dialogs_)
        if (d.kind == kind) out.push_back(d);
    return out;
}

std::string HeadlessBackend::dump() const {
    std::vector<std::string> cells(80, " ");  // UTF-8, one character each
    for (const ChromeSpan& span : menu_row_layout(chrome_)) {
        if (span.scroll != 0) {
            cells[std::size_t(span.col)] = span.scroll < 0 ? "\u25C4" : "\u25BA";  // ◄ ►
            continue;
        }
        const std::string label = span.tool ? "[" + chrome_.tools[std::size_t(span.index)].label + "]"
                                            : " " + chrome_.menu[std::size_t(span.index)].label + " ";
        for (std::size_t k = 0; k < label.size() && span.col + int(k) < 80; ++k)
            cells[std::size_t(span.col) + k] = cp850_to_utf8(label.substr(k, 1));
    }
    std::string menu;
    for (const std::string& c : cells) menu += c;
    std::string status;
    for (const auto& p : chrome_.status) status += p.width > 0 ? pad_right(p.text, std::size_t(p.width)) + "|" : p.text;
    return trim_right(menu) + "\n" + screen_.dump() + cp850_to_utf8(trim_right(status)) + "\n";
}

}  // namespace tarvo
