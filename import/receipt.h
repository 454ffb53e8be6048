// BUSCAREC: the receipt of a transmitted declaration, read from what the authority's filing
// program keeps of it in its "TRANSMITIDAS" folder: the declaration file CPF*.DEC (its header
// line) and, beside it, the receipt file (.REC) with the delivery date, the fine for filing
// late, the pending matters and the authority's messages.
#pragma once

#include <string>
#include <vector>

#include "core/date.h"

namespace tarvo {
class Declaration;
class Operator;
}

namespace tarvo::import {

// The folder of the transmitted declarations for the filing program's data folder `rotajava`
// (its path up to "aplicacao", found without regard to case, then "transmitidas"). For the
// year two before (mode 2) the program's own folder "IRPF20xx" of the path (the last one)
// becomes "IRPF20" + CANOANTES; nothing else of the path changes. Empty when the path has no
// such folder (mode 2).
std::string transmitted_folder(const std::string& rotajava, int mode);
// The same for the filing program of `exercise`: the program's own folder "IRPF20xx" of the
// path (the last one) becomes "IRPF" + exercise; empty when the path names no such folder.
std::string transmitted_folder_of(const std::string& rotajava, int exercise);

// BUSCAREC(CPF, mode). Mode 1, for the open declaration `d`: the rectified declaration's
// receipt (NRORECIBO, when the header marks a rectifying one), this year's and last year's
// receipts (RECIBOATU, RECIBOANT, with their check digits), and from the receipt file the
// delivery date (DENTREGA), the rectifications (NRETIF, RETIFICA) and notes of the fine,
// pending matters, debts, refunds and messages in the warnings list (table 11's working copy,
// when open). Mode 2: the receipt number of the year two before into `RECIBOATE`. False when
// no transmitted declaration of the CPF is there (or, mode 2, the path names no year: told).
// What the receipt file (".REC") beside a transmitted declaration says: read up to its record
// "TC" or its end. The notes are those of the warnings list; mode 1 for the open declaration,
// mode 2 for the conversion of receipt numbers (whose debt note names the authority).
struct ReceiptFile {
    Date delivered;           // RC: the delivery date
    int rectifications = -1;  // VC: the number of rectifications (-1 without VC)
    std::vector<std::string> notes;
};
[[nodiscard]] bool read_receipt_file(const std::string& path, int mode, ReceiptFile& out);

bool BUSCAREC(Operator& op, Declaration* d, const std::string& rotajava, const std::string& cpf, int mode,
              std::string* RECIBOATE = nullptr);

}  // namespace tarvo::import
