// The operator's reminders for today, shown once when their time has come.
#pragma once

#include <string>
#include <vector>

#include "core/date.h"

namespace tarvo {

struct AgendaEntry {
    std::string NOMEAG;  // owner
    std::string HORAG;   // "hhmm"
    std::string ANOTAG;  // text
    Date DATAG;
    bool AVISAG = false;
};

class Reminders {
public:
    // Keeps today's entries of `owner` that ask for a warning and fall after `now_hhmm`.
    void load(const std::vector<AgendaEntry>& agenda, const std::string& owner, Date today, int now_hhmm);
    // The reminders whose time has come (time <= now), each returned once, in time order.
    std::vector<AgendaEntry> take_due(int now_hhmm);
    std::size_t pending() const { return entries_.size(); }  // NTEMAGEN

    // The text of the warning: "ATENÇÃO - hh:mm text" (CP850).
    static std::string warning(int now_hhmm, const std::string& text);

private:
    std::vector<AgendaEntry> entries_;  // AAGEN
};

// hhmm of a number of seconds since midnight.
int hhmm_of(int seconds);

// The backup reminder: only in the filing year and before July; every 2 days in the
// delivery month, else every 5.
int backup_interval(Date today);
bool backup_reminder_due(Date today, Date last_backup);

}  // namespace tarvo
