// A print file rendered to PDF: A4 portrait sheets, Courier 12 points at 10 characters per
// inch for normal type and 17 per inch for condensed type, six and a quarter lines per
// inch, a new sheet on form feed and two lines before the sheet's end. A file whose widest
// line would pass the right margin at those sizes is set smaller throughout, so that every
// line is on the sheet. For printers that take no plain text, and as a copy of a printout
// the office can send by e-mail.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::reports {

// Lines a sheet holds; an automatic break comes two lines before.
inline constexpr int kPdfLinesPerSheet = 68;
// The margin on every side of an A4 sheet (0.4 inch) and the width left for text, in points.
inline constexpr float kPdfMargin = 28.8f;
inline constexpr float kPdfTextWidth = 595.276f - 2 * kPdfMargin;

// Writes the PDF of `print_bytes` to `pdf_path` (replacing it). False with `error` set
// when it cannot be written. `title` goes into the document's information.
[[nodiscard]] bool render_pdf(std::string_view print_bytes, const std::string& pdf_path, const std::string& title,
                std::string* error = nullptr);

}  // namespace tarvo::reports
