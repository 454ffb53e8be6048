// Report 5 of the print run: the DARF screen (which kind, which quotas or months, whose,
// the payment date, the confirmation) on the first client, then the slips printed and
// routed client by client (PREP_DARF, FAZ_A_IMPRESSAO). Without a screen the preset choice
// is printed as it stands.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "darf/amounts.h"
#include "darf/slip.h"
#include "reports/print_run.h"

namespace tarvo::reports {
class PrintRun;
}

namespace tarvo::darf {

// The installation's settings the DARFs use: the quota due dates and the dollar rate.
struct DarfSettings {
    std::array<Date, 8> VCTO{};
    double VAL_DOLAR = 0;
};

// Where the program keeps the settings when they are edited on the screen (kind 10).
class DarfSettingsStore {
public:
    virtual ~DarfSettingsStore() = default;
    // Keeps `settings`; false when they could not be written.
    [[nodiscard]] virtual bool save(const DarfSettings& settings) = 0;
};

// What the operator chose on the DARF screen.
struct DarfChoice {
    int kind = QUOTA;
    int first = 1, last = 1;  // quotas (kind 1) or months (kinds 2-5)
    int gain = 0;             // kind 3
    std::string person;       // kinds 2-5: empty for the titular, else a dependant's CPF
    bool together = true;     // several quotas paid on one date (else their values only)
    Date payment;             // the payment date (empty: today)
    Darf typed;               // kind 9
};

// BUS_IMPO for a choice: the DARFs of the declaration it calls for, their charges computed
// for the payment date; the messages of what is missing go to `op` when given.
std::vector<Darf> BUS_IMPO(Declaration& decl, const DarfSettings& settings, const DarfChoice& choice,
                           const tax::SelicRates& rates, Operator* op);

class DarfRun final : public reports::DarfReport {
public:
    explicit DarfRun(DarfSettings settings, DarfSettingsStore* store = nullptr)
        : settings(std::move(settings)), store(store) {}

    DarfSettings settings;
    DarfSettingsStore* store = nullptr;  // none: edited settings last for the run only
    DarfChoice choice;
    bool PRIM_DARF = true;  // the first client of the run: through the screen
    bool finished = false;  // Esc on the screen, or no other kind wanted
    int NDESLOC = 0;

    // PREP_DARF: report 5 for the print run's current client (its declaration built by
    // INIVAR). False when nothing was printed for it.
    bool PREP_DARF(reports::PrintRun& r) override;

private:
    bool MENU_DARF(reports::PrintRun& r, Declaration& decl);
    bool FAZ_A_IMPRESSAO(reports::PrintRun& r, const std::vector<Darf>& darfs);
};

}  // namespace tarvo::darf
