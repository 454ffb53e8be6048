// How a print file comes out on paper: its bytes interpreted as a printer would, into
// sheets of lines of text runs with their horizontal positions. The viewer and the PDF
// rendering both read a print file through this, so that they agree.
//
// Controls act where they stand in the line: CR LF ends a line, a lone CR goes back to
// the left edge of the same line, form feed starts a new sheet, character 15 switches what
// follows to condensed type (17 characters per inch) and character 18 back to normal
// type (10 per inch). A sheet that fills up is broken automatically; a form feed that
// comes right after such a break, or at the very end, makes no empty sheet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reports/print_file.h"

namespace tarvo::reports {

// Horizontal positions in 1/170 inch: a normal character is 17 units wide, a condensed one 10.
inline constexpr int kNormalWidth = 17, kCondensedWidth = 10;

struct TextRun {
    int col = 0;  // character cell from the left edge (every character one cell)
    int x = 0;    // position in 1/170 inch
    bool condensed = false;
    std::string text;  // code page 850, no controls
};

struct PrintedLine {
    std::vector<TextRun> runs;
    // The line as character cells (later text over blanks wins), trailing blanks removed.
    std::string cells() const;
};

struct PrintedPage {
    std::vector<PrintedLine> lines;  // index = line on the sheet
    bool empty() const;
};

// `capacity` lines fit on a sheet (0: no automatic break).
std::vector<PrintedPage> layout_print_file(std::string_view bytes, int capacity = 0);

}  // namespace tarvo::reports
