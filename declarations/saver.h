// Saving and closing the open declaration: SALVATUDO (intermediate and final saves through
// the journal), SAL_DEC (Alt+W and the automatic save), SAI_DA_DEC (the leave question)
// and what happens after the declaration menu ends.
#pragma once

#include "declarations/save_group.h"
#include "declarations/session.h"

namespace tarvo::declarations {

// The declaration's own records (the register, the summary and, with rural activity, the
// rural results) into this terminal's working copies, as the lists' rows are, so that a
// recovery after a crash brings them back too. Answers false when a value could not be
// written (the save reports it).
[[nodiscard]] bool store_open_records(Declaration& d);

// The working copies are no longer an open declaration's (it was saved and closed, or left
// without saving): their copy of the register stops saying the declaration is open on this
// terminal, and they are not offered for recovery.
void mark_copies_closed(Declaration& d);

// The status of the declaration is the locking status STATRAVA (0 locks nothing).
bool locked_status(const DeclarationSession& s);

// SALVATUDO(final): the whole declaration computed (tax::BALANCO, with the register's
// summaries), then the client's register, summary record and lists written back to the
// data folder through the journal. Final
// also clears NUSUAT, stamps DATAFIM/HORAFIM/ORDEM, logs the work period, sends to the
// official program when configured and closes the working copies. True when saved.
// With a `group` (a batch), the save's journal joins the group instead, the client's lock
// held until the group commits: true when it joined (saved once the group commits), and
// nothing is sent to the official program.
[[nodiscard]] bool SALVATUDO(DeclarationSession& s, int final, SaveGroup* group = nullptr);

// SAL_DEC(): the intermediate save (Alt+W, automatic); refused with the locking status.
[[nodiscard]] bool SAL_DEC(DeclarationSession& s);

// Whether the form loop should save now: TEMP_SAL is 1-97 and at least that many
// minutes passed since the last save (SEM_SALV).
bool auto_save_due(const DeclarationSession& s);

enum class Leave { Stay, Save, WithoutSaving };

// SAI_DA_DEC(command): commands 17 (asks), 111 (saves), 112 (asks to leave without
// saving); any other way out asks as 17. Sets LSAI and CIGNORE ("I" without saving).
Leave SAI_DA_DEC(DeclarationSession& s, int command);

enum class AfterClose { MainMenu, Selection, StillOpen };

// After the declaration menu ends (LSAI): saves and closes (SALVATUDO(1)), or, with
// CIGNORE "I", releases the client (NUSUAT cleared, DATAFIM/HORAFIM/ORDEM stamped) and
// discards the working copies. StillOpen when the final save could not be completed (the
// operator stays in the declaration); otherwise where OPCFIM sends the operator.
AfterClose close_declaration(DeclarationSession& s);

}  // namespace tarvo::declarations
