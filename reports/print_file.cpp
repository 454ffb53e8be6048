#include "reports/print_file.h"

#include <cerrno>
#include <cstring>

namespace tarvo::reports {

bool PrintFile::create(const std::string& path) {
    (void)close();  // a file left open is given up: its run has ended or failed
    path_ = path;
    error_.clear();
    failed_ = false;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error_ = std::strerror(errno);
        return false;
    }
    reset();
    return true;
}

void PrintFile::to_memory(std::string* sink) {
    (void)close();  // a file left open is given up: its run has ended or failed
    sink_ = sink;
    path_.clear();
    failed_ = false;
    reset();
}

bool PrintFile::close() {
    bool ok = !failed_;
    if (file_) {
        if (std::fclose(file_) != 0) {
            ok = false;
            error_ = std::strerror(errno);
        }
        file_ = nullptr;
    }
    sink_ = nullptr;
    return ok;
}

void PrintFile::put(std::string_view bytes) {
    if (sink_) {
        sink_->append(bytes);
    } else if (file_ && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        if (!failed_) error_ = std::strerror(errno);
        failed_ = true;
    }
}

void PrintFile::at(int row, int col, std::string_view text) {
    if (!is_open()) return;
    if (row < 0) row = 0;
    if (col < 0) col = 0;
    std::string out;
    if (row < row_) {
        out += "\x0C\x0D";
        row_ = col_ = 0;
    }
    for (; row_ < row; ++row_) {
        out += "\r\n";
        col_ = 0;
    }
    if (col < col_) {
        out += '\r';
        col_ = 0;
    }
    out.append(std::size_t(col - col_), ' ');
    col_ = col;
    out += text;
    // The type switches take no room on the paper.
    for (char ch : text)
        if (ch != kCondensed && ch != kNormal) ++col_;
    put(out);
}

void PrintFile::eject() {
    if (!is_open()) return;
    put("\x0C\x0D");
    row_ = col_ = 0;
}

}  // namespace tarvo::reports
