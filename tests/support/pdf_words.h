// The words of a PDF where they stand on their sheets, as pdftotext -bbox reads them back:
// what shows whether a rendering keeps its text inside the sheet.
#pragma once

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/myrun.h"

namespace tarvo::test {

struct PdfWord {
    int sheet = 0;  // from 1
    double x_min = 0, x_max = 0;
    std::string text;
};

struct PdfWords {
    bool read = false;  // pdftotext ran (poppler-utils installed)
    double width = 0;   // of the first sheet, points
    std::vector<PdfWord> words;
};

inline PdfWords pdf_words(const std::string& pdf) {
    PdfWords out;
    const std::string html = pdf + ".bbox.html";
    RunOptions run;
    run.argv = {"pdftotext", "-bbox", pdf, html};
    const RunResult r = run_program(run);
    if (!r.started || r.exit_code != 0) return out;
    std::ifstream in(html, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    const std::regex page(R"re(<page width="([0-9.]+)")re"),
        word(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    std::size_t at = 0;
    int sheet = 0;
    for (;;) {
        const std::size_t next_page = s.find("<page ", at);
        const std::size_t end = next_page == std::string::npos ? s.size() : next_page;
        const std::string part = s.substr(at, end - at);
        for (auto it = std::sregex_iterator(part.begin(), part.end(), word); it != std::sregex_iterator(); ++it)
            out.words.push_back({sheet, std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
        if (next_page == std::string::npos) break;
        std::smatch m;
        const std::string head = s.substr(next_page, 80);
        if (sheet == 0 && std::regex_search(head, m, page)) out.width = std::stod(m[1]);
        ++sheet;
        at = next_page + 1;
    }
    out.read = true;
    return out;
}

}  // namespace tarvo::test
