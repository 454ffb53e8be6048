// The unsaved work a terminal's working copies hold: from the moment a declaration is
// opened for editing there until it is closed (saved or left without saving), and after a
// crash until it is recovered or given up. Two small text files say so:
//
// - beside the working copies, "TMP_AB" + terminal + ".TXT" in the work folder: which data
//   folder and client the copies belong to, and since when (the terminal's own record, so
//   that a recovery goes to the right folder);
// - in the data folder, "ABERTA" + terminal + ".TXT" in its JOURNAL folder: the same, for
//   the other terminals, which are told before they open that client.
//
// Lines "chave=valor": terminal, cpf, nome, pasta, desde ("dd/mm/yyyy hh:mm:ss"), CP850.
// Only the terminal that holds the work writes or removes its files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "store/access.h"

namespace tarvo::declarations {

struct HeldWork {
    std::string terminal;
    std::string cpf;
    std::string name;
    std::string data_folder;  // empty when unknown (copies left by an older version)
    DateTime since;           // when the declaration was opened (empty date when unknown)
};

// The declaration of `cpf` (`name`) is open for editing on this terminal, in the current
// data folder. The time it started is kept when the same unsaved work goes on (a recovery).
void note_held_work(store::Access& access, const std::string& cpf, const std::string& name);

// This terminal's working copies hold no unsaved work any more: its files go.
void clear_held_work(store::Access& access);

// The unsaved work this terminal's working copies hold (their copy of the register says
// the declaration is open on this terminal), with the folder and the time of its note.
std::optional<HeldWork> held_here(store::Access& access);

// The other terminals that hold unsaved work of `cpf` in the current data folder.
std::vector<HeldWork> held_elsewhere(store::Access& access, const std::string& cpf);

// This terminal's mark in the current data folder when its working copies no longer hold
// that work (given up, or the work folder lost): removed, so that no one is warned of it.
void drop_stale_mark(store::Access& access);

}  // namespace tarvo::declarations
