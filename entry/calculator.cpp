#include "entry/calculator.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/cp850.h"
#include "core/myrun.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "ui/colors.h"
#include "ui/keys.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo {

namespace {

double apply(double a, char op, double b) {
    switch (op) {
        case '+': return a + b;
        case '-': return a - b;
        case '*': return a * b;
        case '/': return safe_div(a, b);
        default: return b;
    }
}

// The typed entry as a number: digits with a decimal comma.
double entry_value(const std::string& entry) {
    std::string s = entry;
    for (char& c : s)
        if (c == ',') c = '.';
    return VAL(s);
}

std::string shown(double v) { return trim(transform(Value(ROUND(v, 2)), "@E 999,999,999,999.99")); }

}  // namespace

std::optional<double> CALCULADORA(Ui& ui, bool transfer) {
    constexpr int kTop = 7, kLeft = 24, kBottom = 14, kRight = 55;
    Screen& s = ui.screen;
    const Screen::Region saved = s.save(kTop, kLeft, kBottom, kRight);
    const std::uint8_t attr = std::uint8_t(ui.state.COR_MENS);
    const std::uint8_t display = color_attr("W+/N", 0x0F);
    double acc = 0;
    char pending = 0;
    std::string entry;  // digits being typed
    std::optional<double> result;

    auto paint = [&] {
        s.fill(kTop, kLeft, kBottom, kRight, ' ', attr);
        draw_box(s, kTop, kLeft, kBottom, kRight, attr);
        s.write(kTop, kLeft + 2, " Calculadora ", attr);
        const std::string value = entry.empty() ? shown(acc) : entry;
        s.write(kTop + 2, kLeft + 2, pad_left(value, 26), display);
        s.write(kTop + 3, kLeft + 2, pad_left(pending ? std::string(1, pending) : std::string(), 26), attr);
        s.write(kTop + 5, kLeft + 2, "Enter = resultado  Esc = sai", attr);
        if (transfer) s.write(kTop + 6, kLeft + 2, "F10 ou T = transfere", attr);
        s.set_cursor(kTop + 2, kLeft + 27, false);
    };
    auto take_entry = [&] {
        if (entry.empty()) return;
        acc = pending ? apply(acc, pending, entry_value(entry)) : entry_value(entry);
        entry.clear();
    };
    for (;;) {
        paint();
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Raw);
        if (key == keys::kEsc) break;
        if (key >= '0' && key <= '9') {
            if (entry.size() < 15) entry.push_back(char(key));
        } else if (key == ',' || key == '.') {
            if (entry.find(',') == std::string::npos) entry += entry.empty() ? "0," : ",";
        } else if (key == '+' || key == '-' || key == '*' || key == '/' || key == 'x' || key == 'X') {
            const char op = key == 'x' || key == 'X' ? '*' : char(key);
            take_entry();
            pending = op;
        } else if (key == keys::kEnter || key == '=') {
            take_entry();
            pending = 0;
        } else if (key == keys::kBackspace) {
            if (!entry.empty()) entry.pop_back();
        } else if (key == keys::kDel || key == 'c' || key == 'C') {
            entry.clear();
            acc = 0;
            pending = 0;
        } else if (transfer && (key == keys::kF10 || key == 't' || key == 'T')) {
            take_entry();
            pending = 0;
            result = ROUND(acc, 2);
            break;
        }
    }
    s.restore(saved);
    return result;
}

bool start_desktop_calculator() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    const char* path = std::getenv("PATH");
    if (!path) return false;
    static const char* const kPrograms[] = {"gnome-calculator", "kcalc",  "galculator", "mate-calc",
                                            "qalculate-gtk",    "xcalc"};
    const std::string folders(path);
    for (const char* program : kPrograms) {
        std::size_t start = 0;
        while (start <= folders.size()) {
            const std::size_t end = std::min(folders.find(':', start), folders.size());
            const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / program;
            std::error_code ec;
            if (end > start && std::filesystem::is_regular_file(candidate, ec))
                return MYRUN({candidate.string()}, false);
            start = end + 1;
        }
    }
    return false;
}

Value calculator_value(const Value& current, double result, int width) {
    if (current.is_number()) return Value(result);
    if (!current.is_text()) return current;
    std::string text = trim_right(current.text());
    text += (text.empty() ? "" : " ") + trim(transform(Value(result), "@EZ 9999,999,999.99"));
    if (width > 0) text = pad_right(text, std::size_t(width));
    return Value(text);
}

}  // namespace tarvo
