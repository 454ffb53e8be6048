// Taxpayer identifiers: check digits of the CPF, CNPJ, CAEPF, NIT, NIRF and RENAVAM, the
// messages that tell the operator what is wrong (with the right check digits), and the
// routines that punctuate and unpunctuate the numbers. Each check returns true to accept
// the entry and false to keep the cursor in the field; messages go through the operator
// interface, so the checks run the same on the screen, in batch and in tests.
//
// Digits are taken from the text one character at a time; a character that is not a
// digit counts as 0.
#pragma once

#include <string>
#include <string_view>

#include "core/operator.h"

namespace tarvo {

// VAL_CPF: mode 0 a CPF (11 characters: 9 base digits and 2 check digits) with messages;
// mode 1 the CPF of the client selection: an incomplete value is refused silently, and an
// empty obligatory value is accepted and blanks `NOMECONTR` (when given) for the caller
// to redraw; mode 2 a CAEPF (12 base digits and 2 check digits). An empty value is
// refused (silently) when obligatory and accepted otherwise. A value typed with its
// punctuation ("111.444.777-35") is read by its digits.
[[nodiscard]] bool VAL_CPF(Operator& op, std::string_view text, bool obligatory, int mode = 0, std::string* NOMECONTR = nullptr);

// VAL_CGC: a CNPJ (12 base digits and 2 check digits), read as VAL_CPF reads a CPF.
[[nodiscard]] bool VAL_CGC(Operator& op, std::string_view text, bool obligatory);

// CPFCGC: a CPF or a CNPJ told apart by its punctuation (put in first when typed without
// it); a punctuated NIT ("999.99999.99-9") is accepted as it is.
[[nodiscard]] bool CPFCGC(Operator& op, std::string_view text, bool obligatory);

// CPFCGC1: punctuates the value (POEPONTO mode 0) and checks it with CPFCGC: `text` gets the
// punctuated form (cut or padded to its former width when it had one).
[[nodiscard]] bool CPFCGC1(Operator& op, std::string& text, bool obligatory);

// VAL_NIT: a NIT/PIS (10 base digits and 1 check digit), with or without punctuation. An
// empty value is accepted. Every mode checks the same way.
[[nodiscard]] bool VAL_NIT(Operator& op, std::string_view text, int mode = 2);

// VENIRF: a NIRF (7 base digits and a check character computed by MODULO_11). An empty
// value is accepted.
[[nodiscard]] bool VENIRF(Operator& op, std::string_view nirf);

// VERENAVAM: reads the value as a number, writes it back as 11 digits with leading zeros
// and checks its last digit. An empty value is accepted and left as it is.
[[nodiscard]] bool VERENAVAM(Operator& op, std::string& renavam);

// Check digits as digit characters, from the base digits (non-digits count as 0).
std::string cpf_check_digits(std::string_view base9);     // "35" for "111444777"
std::string cnpj_check_digits(std::string_view base12);   // "81" for "112223330001"
std::string caepf_check_digits(std::string_view base12);  // wraps above 99
char nit_check_digit(std::string_view base10);
char renavam_check_digit(std::string_view base10);

// MODULO_11: the check character of a string of digits (the last digit weighs 2, the one
// before 3, and so on); `above9` is used when the result would be 10 or 11. An empty
// input gives an empty result.
std::string MODULO_11(std::string_view digits, int above9);

// The two check digits of a donation to a children's or elderly people's fund, read after the
// fund's CNPJ digits in the donation's reference: each MODULO_11 over the digits so far, 1 when
// above 9. Empty when the CNPJ has no digits.
std::string fund_check_digits(std::string_view cnpj);

// TIRA_PONTO: the digits of the trimmed text, in order; " " when there are none.
std::string TIRA_PONTO(std::string_view text);

// CONTAPONTO: a text already punctuated (3rd character ".", or 4th character "." or
// blank) unchanged; 14 digits as "99.999.999/9999-99"; 11 digits as "999.999.999-99"
// followed by 4 blanks; anything else unchanged.
std::string CONTAPONTO(std::string_view text);

// POEPONTO: mode 0 is CONTAPONTO. Mode 1 punctuates the payee number of a payment by
// its payment code `I6_3`: the CNPJ form, the CPF form or the NIT form ("999.99999.99-9")
// by the code, CONTAPONTO for other codes. Texts already punctuated come back unchanged.
std::string POEPONTO(std::string_view text, int mode = 0, int I6_3 = 0);

}  // namespace tarvo
