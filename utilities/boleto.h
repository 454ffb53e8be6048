// Fee boletos: the office's collection settings (BOL_* of DEFINE), the boletos waiting to be
// sent (table 67) and the remittance file in the 400-column layout of the collecting bank
// (Itaú, bank 341). Every record is 400 bytes of plain upper-case ASCII followed by CR LF;
// numeric fields are zero-filled on the left, text fields blank-filled on the right.
// Messages and questions go through the operator.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/date.h"
#include "core/operator.h"
#include "store/access.h"

namespace tarvo::utilities {

inline constexpr int kBoletoTable = 67;
inline constexpr std::size_t kCnabRecord = 400;

// The office as the bank knows it (the settings record, DEFINE).
struct BankSettings {
    std::string BOL_BANCO = "341";
    std::string BOL_AGENCI;  // branch, 4 digits
    std::string BOL_CONTA;   // account with its check digit, 6 digits
    std::string BOL_NOME;
    std::string BOL_CNPJ;    // 14 digits, or blank
    std::string BOL_CPF;     // 11 digits when there is no CNPJ
    std::string BOL_CARTEI;  // collection portfolio, 3 digits
    long BOL_NOSNRO = 0;     // the next bank reference number
};

// One boleto of table 67.
struct Boleto {
    long NRODOCUM = 0;   // the office's document number
    long NOSSONRO = 0;   // the bank reference number
    Date DATADOC;        // due date
    double VALORDOC = 0;
    std::string NOMESAC; // payer's name
    std::string CPFSAC;  // payer's CPF, 11 digits
};

// The payer's register record, as found by CPF.
struct Payer {
    bool found = false;
    std::string folder;  // the data folder whose register holds it
    std::string NOMECONTR, TIPOEND, ENDERECO, NUMERO, BAIRRO, CEP, MUNICIPIO, UF;
    std::string EMAIL;
    double VALOREC = 0;
};

// --- The remittance records --------------------------------------------------------------

// A text field: accents folded (CONVCAR), upper case, anything outside printable ASCII a
// blank, cut or blank-filled to `width`.
std::string cnab_text(std::string_view cp850, std::size_t width);
// A numeric field: the digits of `n` zero-filled on the left to `width` (a negative or too
// long number gives the last `width` digits of its absolute value: callers check ranges).
std::string cnab_number(long long n, std::size_t width);
// A numeric field from a text: its digits only, zero-filled on the left, the rightmost
// `width` kept.
std::string cnab_digits(std::string_view text, std::size_t width);

std::string remittance_header(const BankSettings& bank, Date today);
std::string remittance_detail(const BankSettings& bank, const Boleto& b, const Payer& payer, Date today, int sequence);
std::string remittance_trailer(int sequence);

// What is missing or wrong in the settings for a remittance ("" when they serve).
std::string bank_settings_fault(const BankSettings& bank);

// "C" + YYMMDD + letter + ".txt": the first letter A..Z for which `folder` holds no such
// file (names compared without regard to case); none when all 26 exist.
std::optional<std::string> remittance_file_name(const std::string& folder, Date today);

// --- The tables ---------------------------------------------------------------------------

BankSettings read_bank_settings(store::Access& access);
// CONF_BOLETO's write: the settings record locked and written. False (told) when it
// cannot be locked.
[[nodiscard]] bool write_bank_settings(store::Access& access, Operator& op, const BankSettings& bank);

// LOCALI_CPF's search: the client of `cpf` in the register of the data folder, else of the
// other folders (each opened read-only for the search). Not found: found is false.
Payer find_payer(store::Access& access, Operator& op, const std::string& cpf,
                 const std::vector<std::string>& other_folders);

// The checks of a single boleto, in their order: the message of the first that fails, or
// "" when it may be recorded.
std::string boleto_fault(const Boleto& b, Date today);

// UNICO_BOL's recording: appends `b` to table 67 with its reference number reserved under
// the settings record's lock, so that two terminals never issue the same number. The number
// typed is kept unless another terminal has issued it meanwhile (it is below BOL_NOSNRO, or
// a waiting boleto holds it): then the next free one is taken and the operator told.
// BOL_NOSNRO becomes the number after the one used. Answers the number used; 0 when the
// boleto could not be recorded (told).
long UNICO_BOL(store::Access& access, Operator& op, Boleto b);

// Option 3's boletos: one for every client of the data folder's register marked IMPRE "S"
// with a fee VALOREC above 0, in register order, due today; the first document number is
// `first_document`, the reference numbers reserved as by UNICO_BOL starting at `first_ref`.
// Shows the count followed by "boletos gerados" and answers it.
int boletos_for_marked(store::Access& access, Operator& op, long first_document, long first_ref, Date today);

// Option 4's start: false, with "Sem boletos para editar. Use essa opcão apenas para alterar
// valor", when no boleto is waiting.
bool any_boleto_to_edit(store::Access& access, Operator& op);

// The waiting boletos, in table order.
std::vector<Boleto> waiting_boletos(store::Access& access);

// GERA_BOLETO: the remittance file of every waiting boleto in the installation folder,
// written under a temporary name, synced and renamed; only then are the boletos sent
// removed from table 67, which stays held exclusively from the reading to the removal so
// that no boleto recorded meanwhile is lost. A boleto whose payer is registered in no
// folder is not sent: it stays waiting and is listed. Answers the file's path, "" when
// none was written.
std::string GERA_BOLETO(store::Access& access, Operator& op, Date today, const std::vector<std::string>& other_folders);

}  // namespace tarvo::utilities
