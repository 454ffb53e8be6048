#include "reports/pdf_render.h"

#include <hpdf.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <memory>

#include "core/cp850.h"
#include "reports/print_layout.h"
#include "store/durable.h"
#include "store/error.h"

namespace tarvo::reports {
namespace {

constexpr float kLineHeight = 11.5f;  // points
constexpr float kFontSize = 12.0f;    // Courier: 7.2 points a character, 10 per inch
// Condensed type: the same Courier at 17 characters per inch (a Courier character is 0.6 em).
constexpr float kCondensedSize = (72.0f / 17.0f) / 0.6f;

// Courier of the PDF base fonts is encoded in Windows-1252: code page 850 text mapped
// through Unicode; what 1252 lacks (line drawing) becomes a close ASCII character.
std::string to_1252(std::string_view cp850) {
    std::string out;
    out.reserve(cp850.size());
    for (char c : cp850) {
        const char32_t u = cp850_to_unicode(static_cast<std::uint8_t>(c));
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) out.push_back(static_cast<char>(u));
        else if (u == 0x2500 || u == 0x2550) out.push_back('-');
        else if (u == 0x2502 || u == 0x2551) out.push_back('|');
        else if (u >= 0x2500 && u <= 0x257F) out.push_back('+');
        else out.push_back('?');
    }
    return out;
}

void on_error(HPDF_STATUS, HPDF_STATUS, void* user) { *static_cast<bool*>(user) = true; }

// The right edge of the widest printed text of the file, in 1/170 inch (blanks print nothing).
int widest_line(const std::vector<PrintedPage>& pages) {
    int widest = 0;
    for (const PrintedPage& sheet : pages)
        for (const PrintedLine& l : sheet.lines)
            for (const TextRun& run : l.runs) {
                const std::size_t last = run.text.find_last_not_of(' ');
                if (last == std::string::npos) continue;
                widest = std::max(widest, run.x + int(last + 1) * (run.condensed ? kCondensedWidth : kNormalWidth));
            }
    return widest;
}

}  // namespace

bool render_pdf(std::string_view print_bytes, const std::string& pdf_path, const std::string& title, std::string* error) {
    bool failed = false;
    std::unique_ptr<_HPDF_Doc_Rec, void (*)(HPDF_Doc)> doc(HPDF_New(on_error, &failed), HPDF_Free);
    if (!doc) {
        if (error) *error = "PDF: sem memoria";
        return false;
    }
    HPDF_Doc pdf = doc.get();
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_SetInfoAttr(pdf, HPDF_INFO_TITLE, to_1252(title).c_str());
    HPDF_SetInfoAttr(pdf, HPDF_INFO_CREATOR, "TARVO2021");
    HPDF_Font font = HPDF_GetFont(pdf, "Courier", "WinAnsiEncoding");
    std::vector<PrintedPage> pages = layout_print_file(print_bytes, kPdfLinesPerSheet - 2);
    // A file whose widest line passes the margins at 10 and 17 characters per inch (80
    // columns of a DARF, 132 condensed of a declaration) is set in smaller type, the same
    // on every sheet; one that fits keeps its type.
    const float wanted = float(widest_line(pages)) * 72.0f / 170.0f;
    const float scale = wanted > kPdfTextWidth ? kPdfTextWidth / wanted : 1.0f;
    for (const PrintedPage& sheet : pages) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
        const float height = HPDF_Page_GetHeight(page);
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, font, kFontSize * scale);
        bool condensed = false;
        for (std::size_t n = 0; n < sheet.lines.size(); ++n) {
            const float y = height - kPdfMargin - kFontSize - float(n) * kLineHeight;
            for (const TextRun& run : sheet.lines[n].runs) {
                if (run.text.find_first_not_of(' ') == std::string::npos) continue;
                if (run.condensed != condensed) {
                    condensed = run.condensed;
                    HPDF_Page_SetFontAndSize(page, font, (condensed ? kCondensedSize : kFontSize) * scale);
                }
                // Word by word at their own positions, so that text extraction keeps the columns.
                const int width = run.condensed ? kCondensedWidth : kNormalWidth;
                for (std::size_t i = 0; i < run.text.size();) {
                    if (run.text[i] == ' ') {
                        ++i;
                        continue;
                    }
                    const std::size_t end = std::min(run.text.find(' ', i), run.text.size());
                    const float x = kPdfMargin + float(run.x + int(i) * width) * 72.0f / 170.0f * scale;
                    HPDF_Page_TextOut(page, x, y, to_1252(run.text.substr(i, end - i)).c_str());
                    i = end;
                }
            }
        }
        HPDF_Page_EndText(page);
    }
    if (failed) {
        if (error) *error = "PDF: erro ao montar o documento";
        return false;
    }
    // The document is made in memory and written by the store's checked writer: the library's
    // own file writing ignores a write that fails when its buffer is flushed (a full disk left
    // an empty PDF behind a success).
    std::string bytes;
    if (HPDF_SaveToStream(pdf) == HPDF_OK && !failed) {
        bytes.resize(HPDF_GetStreamSize(pdf));
        HPDF_UINT32 size = HPDF_UINT32(bytes.size());
        if (HPDF_ReadFromStream(pdf, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size) != HPDF_OK && size == 0)
            bytes.clear();
        bytes.resize(size);
    }
    if (bytes.empty()) {
        if (error) *error = "PDF: erro ao montar o documento";
        return false;
    }
    try {
        if (!store::write_file_atomically(pdf_path, bytes)) throw store::StoreError("cannot replace " + pdf_path);
    } catch (const store::StoreError& e) {
        if (error) *error = std::string("PDF: ") + e.what();
        return false;
    }
    return true;
}

}  // namespace tarvo::reports
