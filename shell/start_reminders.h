// The reminders of a terminal's run: the operator's agenda entries of today, shown when
// their time comes, and the reminder of a full backup.
#pragma once

#include <chrono>

namespace tarvo {

struct Program;

// The quiet time after which a waiting read shows the reminders that came due.
inline constexpr std::chrono::seconds kReminderIdle{5};

void load_reminders(Program& p);
void show_due_reminders(Program& p);
void backup_reminder(Program& p);

}  // namespace tarvo
