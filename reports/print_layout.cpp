#include "reports/print_layout.h"

namespace tarvo::reports {

std::string PrintedLine::cells() const {
    std::string out;
    for (const TextRun& r : runs) {
        if (out.size() < std::size_t(r.col) + r.text.size()) out.resize(std::size_t(r.col) + r.text.size(), ' ');
        for (std::size_t i = 0; i < r.text.size(); ++i)
            if (r.text[i] != ' ') out[std::size_t(r.col) + i] = r.text[i];
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool PrintedPage::empty() const {
    for (const PrintedLine& l : lines)
        for (const TextRun& r : l.runs)
            if (r.text.find_first_not_of(' ') != std::string::npos) return false;
    return true;
}

namespace {

struct Interpreter {
    explicit Interpreter(int capacity) : capacity(capacity) { pages.emplace_back(); }

    std::vector<PrintedPage> pages;
    int capacity;
    int line = 0, col = 0, x = 0;
    bool condensed = false;
    bool fresh_after_break = false;  // the sheet was started by an automatic break, nothing on it yet
    bool open_run = false;

    PrintedLine& current() {
        auto& lines = pages.back().lines;
        if (lines.size() <= std::size_t(line)) lines.resize(std::size_t(line) + 1);
        return lines[std::size_t(line)];
    }
    void new_page(bool automatic) {
        pages.emplace_back();
        line = col = x = 0;
        open_run = false;
        fresh_after_break = automatic;
    }
    void line_end() {
        col = x = 0;
        open_run = false;
        ++line;
        if (capacity > 0 && line >= capacity) new_page(true);
    }
    void character(char c) {
        if (!open_run) {
            current().runs.push_back(TextRun{col, x, condensed, {}});
            open_run = true;
        }
        current().runs.back().text.push_back(c);
        ++col;
        x += condensed ? kCondensedWidth : kNormalWidth;
        fresh_after_break = false;
    }
    void switch_type(bool to_condensed) {
        if (condensed != to_condensed) open_run = false;
        condensed = to_condensed;
    }
};

}  // namespace

std::vector<PrintedPage> layout_print_file(std::string_view bytes, int capacity) {
    Interpreter in(capacity);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        switch (c) {
            case '\r':
                if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                    ++i;
                    in.line_end();
                } else {
                    in.col = in.x = 0;
                    in.open_run = false;
                }
                break;
            case '\n': in.line_end(); break;
            case kFormFeed:
                if (in.fresh_after_break && in.pages.back().empty()) {
                    in.fresh_after_break = false;  // the sheet already changed
                    in.line = in.col = in.x = 0;
                    in.open_run = false;
                } else {
                    in.new_page(false);
                }
                break;
            case '\x0F': in.switch_type(true); break;
            case '\x12': in.switch_type(false); break;
            default:
                if (static_cast<unsigned char>(c) >= 32) in.character(c);
                break;
        }
    }
    // Nothing after the last sheet change: no empty sheet at the end.
    if (in.pages.size() > 1 && in.pages.back().empty()) in.pages.pop_back();
    return in.pages;
}

}  // namespace tarvo::reports
