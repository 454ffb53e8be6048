// A print file rendered to PDF: A4 portrait sheets, Courier 12 points at 10 characters per
// inch for normal type and 17 per inch for condensed type, six and a quarter lines per
// inch, a new sheet on form feed and two lines before the sheet's end. For printers that
// take no plain text, and as a copy of a printout the office can send by e-mail.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::reports {

// Lines a sheet holds; an automatic break comes two lines before.
inline constexpr int kPdfLinesPerSheet = 68;

// Writes the PDF of `print_bytes` to `pdf_path` (replacing it). False with `error` set
// when it cannot be written. `title` goes into the document's information.
[[nodiscard]] bool render_pdf(std::string_view print_bytes, const std::string& pdf_path, const std::string& title,
                std::string* error = nullptr);

}  // namespace tarvo::reports
