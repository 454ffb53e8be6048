// The operator interface: how computations, checks, exports and imports show a message
// or ask a question without drawing. The screen implements it with the message boxes;
// tests script it; the batch mode answers safely and writes to standard error.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

class Operator {
public:
    virtual ~Operator() = default;
    // Texts are code page 850.
    virtual void message(std::string_view text) = 0;  // information, waits for acknowledgement
    virtual void error(std::string_view text) = 0;    // error box titled "ERRO"
    virtual void status(std::string_view text) = 0;   // status line / progress, no wait
    // "S" or "N". `safe` is the answer taken when nobody can be asked.
    virtual char ask_yes_no(std::string_view text, char safe = 'N') = 0;
    // "S", "N" or "I" (cancel).
    virtual char ask_yes_no_cancel(std::string_view text, char safe = 'I') = 0;
    // Index (1-based) of the chosen button; 0 for Esc.
    virtual int choose(std::string_view text, const std::vector<std::string>& buttons, int safe = 0) = 0;
    // Whether the operator asked to cancel a wait (Esc); never blocks.
    virtual bool escape_pressed() { return false; }
    // Another terminal holds what is needed: asked between tries ("... Aguarde ?"), true to
    // keep waiting. A yes/no question whose safe answer is "N".
    [[nodiscard]] virtual bool wait_for_other(std::string_view question) { return ask_yes_no(question, 'N') == 'S'; }
};

// Records every call; answers questions from a script. A question with the script
// exhausted throws, so that a test fails with the question it did not expect.
class ScriptedOperator : public Operator {
public:
    enum class Kind { Message, Error, Status, YesNo, YesNoCancel, Choice };
    struct Event {
        Kind kind;
        std::string text;
        std::string answer;
    };

    ScriptedOperator() = default;
    explicit ScriptedOperator(std::vector<std::string> answers)
        : answers_(answers.begin(), answers.end()) {}

    void answer(std::string a) { answers_.push_back(std::move(a)); }
    // escape_pressed() answers true from its n-th call after this one on (0 = never).
    void escape_after(int n) {
        escape_after_ = n;
        escape_polls_ = 0;
    }

    void message(std::string_view text) override;
    void error(std::string_view text) override;
    void status(std::string_view text) override;
    char ask_yes_no(std::string_view text, char safe = 'N') override;
    char ask_yes_no_cancel(std::string_view text, char safe = 'I') override;
    int choose(std::string_view text, const std::vector<std::string>& buttons, int safe = 0) override;
    bool escape_pressed() override;

    const std::vector<Event>& events() const { return events_; }
    std::size_t unused_answers() const { return answers_.size(); }
    // Texts of the events of one kind, in order.
    std::vector<std::string> texts(Kind kind) const;
    bool saw(std::string_view text) const;  // any event whose text contains `text`

private:
    std::string next_answer(Kind kind, std::string_view text);
    std::deque<std::string> answers_;
    std::vector<Event> events_;
    int escape_after_ = 0;
    int escape_polls_ = 0;
};

// Batch mode: every message to standard error (UTF-8), prefixed; questions take
// their safe answer. Waits for another terminal go on for a bounded time only: each client
// (begun with begin()) may wait `patience` in all, counted from its first wait; then every
// wait of it gives up, as an operator pressing Esc or answering "N" would.
class BatchOperator : public Operator {
public:
    void set_prefix(std::string prefix) { prefix_ = std::move(prefix); }
    void set_patience(std::chrono::milliseconds patience) { patience_ = patience; }
    std::chrono::milliseconds patience() const { return patience_; }
    std::string patience_text() const;  // in seconds, as "30" or "0,5"
    // A new client: the prefix of its messages; its waiting time starts anew.
    void begin(std::string prefix);
    void message(std::string_view text) override;
    void error(std::string_view text) override;
    void status(std::string_view text) override;
    char ask_yes_no(std::string_view text, char safe = 'N') override;
    char ask_yes_no_cancel(std::string_view text, char safe = 'I') override;
    int choose(std::string_view text, const std::vector<std::string>& buttons, int safe = 0) override;
    bool escape_pressed() override;                            // true once the waiting time is spent
    [[nodiscard]] bool wait_for_other(std::string_view question) override;  // yes until then
    int errors() const { return errors_; }
    // Whether the current client gave up a wait for another terminal.
    bool gave_up_waiting() const { return gave_up_; }
    // In a hurry (the batch holds other clients' saves not yet committed), every wait gives
    // up at once, silently: the caller commits what it holds and tries the client again.
    void set_hurry(bool hurry) { hurry_ = hurry; }
    // Whether a wait of the current client was given up for the hurry.
    bool hurried() const { return hurried_; }

private:
    void write(std::string_view tag, std::string_view text);
    bool waited_enough();
    std::string prefix_;
    int errors_ = 0;
    std::chrono::milliseconds patience_{std::chrono::seconds(30)};
    std::int64_t wait_started_ = -1;  // monotonic ms of the client's first wait
    bool gave_up_ = false;
    bool hurry_ = false;
    bool hurried_ = false;
};

}  // namespace tarvo
