// Declarations moved or copied from one data folder into another: whole, only the income
// tax part or only the rural activity, each client in two journaled steps, the copy into
// the destination made durable before anything of it is removed from the origin, so that a
// stop at any moment leaves each folder wholly before or wholly after for that client (a
// move stopped between its two steps leaves the client in both folders, never in none).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/date.h"
#include "declarations/clients_change.h"
#include "store/access.h"

namespace tarvo::declarations {

// "Tudo", "Só Ir", "Só RUX".
enum class TransferPart { Whole = 1, IncomeTax = 2, Rural = 3 };
// How a client already in the destination receives the origin's records: "1 - Adiciona os
// dados", "2 - Substitui os dados", "3 - Salta o CPF".
enum class WhenPresent { Add = 1, Replace = 2, Skip = 3 };

// The tables a part moves (the register always goes whole, besides these).
std::vector<int> part_tables(TransferPart part);
// The tables where "Adiciona" still replaces the destination's records: 1, 3, 12, 16-21.
bool replaced_when_adding(int table);

struct TransferOptions {
    TransferPart part = TransferPart::Whole;
    bool move = false;  // "Mover": the origin's records go once they are in the destination
    WhenPresent present = WhenPresent::Replace;
};

struct TransferResult {
    std::vector<std::string> transferred;  // in the destination (and, for a move, out of the origin)
    std::vector<std::string> skipped;      // already in the destination ("Salta o CPF"), unmarked in the origin
    std::vector<std::string> failed;       // told to the operator; left as they were
    bool interrupted = false;              // the operator stopped the walk (Esc)
};

// The clients of the origin register to transfer, in CPF order: marked by hand (IMPRE "S"),
// with status `status`, or saved on `day` at `hour`:`minute` or later. "Só RUX" keeps only
// clients with rural activity (TEMRURAL "S").
struct TransferSelection {
    enum class By { Hand = 1, Status = 2, Time = 3 } by = By::Hand;
    int status = 0;
    Date day;
    int hour = 0, minute = 0;
};
std::vector<std::string> select_for_transfer(store::Access& origin, const TransferSelection& s, TransferPart part);

// The transfer's marks in the origin register (IMPRE), written under the register's lock:
// "S" for `cpfs` and, with `unmark_others`, "N" for every other client. False when the lock
// could not be had (the marks stay as they were).
[[nodiscard]] bool mark_for_transfer(store::Access& origin, const std::vector<std::string>& cpfs, bool unmark_others);

// Whether the two folders are the same folder ("ATENÇÃO! As Pastas não podem ser iguais").
bool same_folder(const std::string& a, const std::string& b);
// The destination's register has the current layout (a HORAFIM field); false, with the
// error "O arquivo ... não está atualizado.", when not.
[[nodiscard]] bool destination_up_to_date(store::Access& destination);

// Transfers `cpfs` (origin register order) from origin.settings.data_folder to
// destination.settings.data_folder. `stop` is asked before each client (Esc: "Abandona a
// transferência?"); true ends the walk there. `progress` is told each client before it goes.
TransferResult transfer_declarations(store::Access& origin, store::Access& destination,
                                     const std::vector<std::string>& cpfs, const TransferOptions& options,
                                     const std::function<bool()>& stop = {},
                                     const std::function<void(const std::string& cpf)>& progress = {});

// "Foram saltados " + count (2 wide) + " CPFs iguais".
std::string skipped_text(std::size_t count);

}  // namespace tarvo::declarations
