// The digital rural cash book (Livro Caixa Digital do Produtor Rural, LCDPR): the text file of
// the authority's layout (model/lcdpr_layout.h) written from the open declaration: the
// producer, the properties with their partners, the bank accounts, every entry of the cash
// book in date order with its running balance, the twelve months and the accountant. The
// file is written only when every value the layout requires is there; the first one missing
// stops the writing with a message that names it, and nothing is written.
#pragma once

#include <string>

namespace tarvo {
class Declaration;
}

namespace tarvo::exporter {

// The file's name in `folder`: "LCDPR" + CANOATUAL + "-" + CPF + ".txt".
std::string lcdpr_path(const std::string& folder, const std::string& cpf);

// The book's text (lines ending CR LF); false after the message of the first value missing.
[[nodiscard]] bool lcdpr_text(Declaration& d, std::string& text);

// GERA_LCDPR: writes the book of the open declaration into `folder` (the installation
// folder), whole or not at all, and tells "Arquivo ... gerado com sucesso.". False after the
// message of the value missing or of the file that could not be written.
[[nodiscard]] bool GERA_LCDPR(Declaration& d, const std::string& folder);

}  // namespace tarvo::exporter
