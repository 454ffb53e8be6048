// Reports 8, 11 and 14 of the print run: the letter merged with each client's register
// data (page 8, IMPR_MAIL, the letter chosen by PEGA_CARTA), the fees to charge over the
// whole data folder (page 11, FAZ_PRECO) and the disk labels (page 13, FAZ_ETI).
#pragma once

#include <string>

#include "reports/print_run.h"
#include "utilities/letters.h"

namespace tarvo::utilities {

class OfficeReports final : public reports::OfficePages {
public:
    // `letters_folder`: where the letters are kept (the installation folder).
    OfficeReports(std::string letters_folder, MergeSettings merge) : folder_(std::move(letters_folder)), merge_(merge) {}

    bool prepare(reports::PrintRun& r) override;
    void print_page(reports::PrintRun& r, reports::PageContext& c, int page) override;

    // The letter of the run (after PEGA_CARTA), and its name.
    const Letter& letter() const { return letter_; }
    // Without a screen, the letter PEGA_CARTA takes (blank: none, the run ends).
    std::string letter_name;

private:
    std::string folder_;
    MergeSettings merge_;
    Letter letter_;
    bool fees_printed_ = false;
    int labels_on_page_ = 0;
};

// PEGA_CARTA: "Nome da Carta:" (F1 lists the letters); an empty name cancels, a name that
// is no letter's shows "Carta não encontrada!". The letter read into `letter`; false when
// none was taken. Without a screen `name` is taken as typed.
[[nodiscard]] bool PEGA_CARTA(reports::PrintRun& r, const std::string& folder, std::string& name, Letter& letter);

// IMPR_MAIL: the letter merged with the client of the register's current record (area 9
// of `r.access`) and printed into the run's file; answers the merged letter.
Letter IMPR_MAIL(reports::PrintRun& r, reports::PageContext& c, const Letter& letter, const MergeSettings& merge);

// FAZ_PRECO and FAZ_ETI.
void FAZ_PRECO(reports::PrintRun& r, reports::PageContext& c, const MergeSettings& merge);
void FAZ_ETI(reports::PrintRun& r, reports::PageContext& c, int& labels_on_page);

}  // namespace tarvo::utilities
