// The work clock of an open declaration (seconds worked, the USOLOG entries) and the size
// of its working copies.
#pragma once

#include <string>
#include <vector>

#include "declarations/session.h"

namespace tarvo::declarations {

// VETEMPO(mode): seconds worked on the declaration = TEM_USO + seconds since INI_DECLA
// (86399 added when the clock passed midnight), at most 999999. While the clock is
// stopped (SEMHORA) the start moves to now. Mode 3 (the final save) also appends this
// period of work to USOLOG.
int VETEMPO(DeclarationSession& s, int mode);

// Appends USOLOG entries (those a batch gathered), the log taken up once for them all.
void append_usage_log(store::Access& a, const std::vector<store::UsoLogRecord>& entries);

// Starts the clock again after a save: TEM_USO takes `seconds`, INI_DECLA now.
void restart_work_clock(DeclarationSession& s, int seconds);

// VETAMHO(): bytes of the working copies (record size x records + header + 1 each), at
// most 999999.
int VETAMHO(DeclarationSession& s);

// "hh:mm:ss" of a number of seconds (hours up to 99).
std::string hhmmss(int seconds);

}  // namespace tarvo::declarations
