#include "core/operator.h"

#include <cstdio>
#include <stdexcept>

#include "core/clock.h"
#include "core/cp850.h"

namespace tarvo {

std::string ScriptedOperator::next_answer(Kind kind, std::string_view text) {
    if (answers_.empty()) {
        events_.push_back({kind, std::string(text), "<none>"});
        throw std::runtime_error("operator script ran out at the question: " + cp850_to_utf8(text));
    }
    std::string a = answers_.front();
    answers_.pop_front();
    events_.push_back({kind, std::string(text), a});
    return a;
}

void ScriptedOperator::message(std::string_view text) { events_.push_back({Kind::Message, std::string(text), ""}); }
void ScriptedOperator::error(std::string_view text) { events_.push_back({Kind::Error, std::string(text), ""}); }
void ScriptedOperator::status(std::string_view text) { events_.push_back({Kind::Status, std::string(text), ""}); }

char ScriptedOperator::ask_yes_no(std::string_view text, char) {
    std::string a = next_answer(Kind::YesNo, text);
    return a.empty() ? 'N' : a[0];
}

char ScriptedOperator::ask_yes_no_cancel(std::string_view text, char) {
    std::string a = next_answer(Kind::YesNoCancel, text);
    return a.empty() ? 'I' : a[0];
}

int ScriptedOperator::choose(std::string_view text, const std::vector<std::string>&, int) {
    std::string a = next_answer(Kind::Choice, text);
    return a.empty() ? 0 : std::stoi(a);
}

bool ScriptedOperator::escape_pressed() {
    ++escape_polls_;
    return escape_after_ > 0 && escape_polls_ >= escape_after_;
}

std::vector<std::string> ScriptedOperator::texts(Kind kind) const {
    std::vector<std::string> out;
    for (const auto& e : events_)
        if (e.kind == kind) out.push_back(e.text);
    return out;
}

bool ScriptedOperator::saw(std::string_view text) const {
    for (const auto& e : events_)
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

void BatchOperator::write(std::string_view tag, std::string_view text) {
    // Every line of a message carries the prefix, so that each line names its client.
    const std::string lead = prefix_.empty() ? "" : prefix_ + ": ";
    const std::string utf8 = cp850_to_utf8(text);
    std::string out;
    std::size_t from = 0;
    do {
        std::size_t end = utf8.find('\n', from);
        if (end == std::string::npos) end = utf8.size();
        std::string_view line(utf8.data() + from, end - from);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out += lead;
        if (from == 0) out += tag;
        out += line;
        out += '\n';
        from = end + 1;
    } while (from < utf8.size());
    std::fputs(out.c_str(), stderr);
}

std::string BatchOperator::patience_text() const {
    const long long ms = patience_.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "," + fraction;
    }
    return text;
}

void BatchOperator::begin(std::string prefix) {
    prefix_ = std::move(prefix);
    wait_started_ = -1;
    gave_up_ = false;
    hurried_ = false;
}

bool BatchOperator::waited_enough() {
    if (hurry_) {
        hurried_ = true;
        return true;
    }
    const std::int64_t now = clock().monotonic_ms();
    if (wait_started_ < 0) {
        wait_started_ = now;
        write("", cp("aguardando outro terminal (no máximo ") + patience_text() + " s)");
    }
    if (now - wait_started_ >= patience_.count()) gave_up_ = true;
    return gave_up_;
}

bool BatchOperator::escape_pressed() { return waited_enough(); }

bool BatchOperator::wait_for_other(std::string_view question) {
    if (!waited_enough()) return true;
    if (hurried_) return false;
    write("", std::string(question) + " -> N");
    return false;
}

void BatchOperator::message(std::string_view text) { write("", text); }
void BatchOperator::error(std::string_view text) { ++errors_; write("ERRO: ", text); }
void BatchOperator::status(std::string_view) {}

char BatchOperator::ask_yes_no(std::string_view text, char safe) {
    write("", std::string(text) + " -> " + safe);
    return safe;
}

char BatchOperator::ask_yes_no_cancel(std::string_view text, char safe) {
    write("", std::string(text) + " -> " + safe);
    return safe;
}

int BatchOperator::choose(std::string_view text, const std::vector<std::string>&, int safe) {
    write("", std::string(text) + " -> " + std::to_string(safe));
    return safe;
}

}  // namespace tarvo
