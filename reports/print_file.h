// The print file: plain single-byte text that report routines write at (row, column)
// positions. The writer keeps the current row and column and turns positioning into
// characters: rows down are line ends (CR LF), a row above the current one starts a new
// sheet (form feed, CR) and goes down from row 0, a column left of the current one on the
// same row is a carriage return, and columns are reached with blanks. Character 15 in the
// text selects condensed type for what follows, character 18 normal type.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tarvo::reports {

inline constexpr char kCondensed = '\x0F';  // STRING1 / SEQ1
inline constexpr char kNormal = '\x12';     // STRING0 / SEQ0
inline constexpr char kFormFeed = '\x0C';

class PrintFile {
public:
    PrintFile() = default;
    ~PrintFile() { (void)close(); }  // the runs close their files themselves and check
    PrintFile(const PrintFile&) = delete;
    PrintFile& operator=(const PrintFile&) = delete;

    // Creates the file anew (never appended to) and resets the position. False when it
    // cannot be created; the reason is in error().
    [[nodiscard]] bool create(const std::string& path);
    // Writes into a string instead of a file (the tests' sink).
    void to_memory(std::string* sink);
    // Flushes and closes; false when some write failed.
    [[nodiscard]] bool close();
    bool is_open() const { return file_ != nullptr || sink_ != nullptr; }
    // Some write since create() failed (the file does not hold what was written).
    bool failed() const { return failed_; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

    // Resets the position to row 0, column 0 without writing.
    void reset() { row_ = col_ = 0; }
    // Writes `text` at (row, col) with the positioning rules above; the column then moves
    // past the text (the type switches 15 and 18 take no room).
    void at(int row, int col, std::string_view text);
    // An explicit page eject: form feed and carriage return, position 0, 0.
    void eject();
    int row() const { return row_; }
    int col() const { return col_; }

private:
    void put(std::string_view bytes);
    std::FILE* file_ = nullptr;
    std::string* sink_ = nullptr;
    std::string path_, error_;
    bool failed_ = false;
    int row_ = 0, col_ = 0;
};

}  // namespace tarvo::reports
