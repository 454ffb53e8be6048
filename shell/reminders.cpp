#include "shell/reminders.h"

#include <algorithm>
#include <cstdio>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"

namespace tarvo {

int hhmm_of(int seconds) { return seconds / 3600 * 100 + seconds / 60 % 60; }

void Reminders::load(const std::vector<AgendaEntry>& agenda, const std::string& owner, Date today, int now_hhmm) {
    entries_.clear();
    for (const AgendaEntry& e : agenda)
        if (e.AVISAG && trim(e.NOMEAG) == trim(owner) && e.DATAG == today && int(VAL(e.HORAG)) > now_hhmm)
            entries_.push_back(e);
}

std::vector<AgendaEntry> Reminders::take_due(int now_hhmm) {
    std::vector<AgendaEntry> due;
    auto it = std::stable_partition(entries_.begin(), entries_.end(),
                                    [&](const AgendaEntry& e) { return int(VAL(e.HORAG)) > now_hhmm; });
    due.assign(it, entries_.end());
    entries_.erase(it, entries_.end());
    std::stable_sort(due.begin(), due.end(),
                     [](const AgendaEntry& a, const AgendaEntry& b) { return VAL(a.HORAG) < VAL(b.HORAG); });
    return due;
}

std::string Reminders::warning(int now_hhmm, const std::string& text) {
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", now_hhmm / 100 % 100, now_hhmm % 100);
    return cp("ATENÇÃO - ") + clock + " " + text;
}

int backup_interval(Date today) { return today.month() == year::DDIAENTRA().month() ? 2 : 5; }

bool backup_reminder_due(Date today, Date last_backup) {
    if (today.year() != year::NANOATUAL || today.month() >= 7) return false;
    const int days = last_backup.empty() ? 9999 : today - last_backup;
    return days >= backup_interval(today);
}

}  // namespace tarvo
