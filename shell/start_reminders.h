// The reminders of a terminal's run: the operator's agenda entries of today, shown when
// their time comes, and the reminder of a full backup.
#pragma once

namespace tarvo {

struct Program;

void load_reminders(Program& p);
void show_due_reminders(Program& p);
void backup_reminder(Program& p);

}  // namespace tarvo
