// The program's own read-only viewer of a print file in the 25 x 80 screen: the lines as
// they come out on paper (controls applied), a mark between sheets, scrolling up and down
// and sideways for condensed lines; Esc leaves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvo {
struct Ui;
}

namespace tarvo::reports {

// The viewer's lines of a print file: each sheet's lines, then a sheet mark.
std::vector<std::string> viewer_lines(std::string_view print_bytes);

void show_print_file(Ui& ui, std::string_view print_bytes, const std::string& title);

}  // namespace tarvo::reports
