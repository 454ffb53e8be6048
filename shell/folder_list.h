// The terminal's folder list (table DIRET + terminal, open for the whole run): its editor
// (command 15) and the clean-up of the folders that no longer exist.
#pragma once

#include <string>

namespace tarvo {

struct Program;

// The folder list in a dialog titled "Pastas", edited with the list engine: the new row
// below the last one (or Ins) adds a folder, editing a name changes it, Del takes it off
// the list (its files stay), "S" typed in the column "Atual" makes that folder the data
// folder (TROCASIM). The folder in use can be neither changed nor taken off. Answers
// whether the data folder changed.
[[nodiscard]] bool edit_folder_list(Program& p);

// Takes off the list every folder that no longer exists, except the data folder in use;
// answers how many went.
int drop_missing_folders(Program& p);

// A folder that does not exist: the question "Pasta nova para  TARVO2021?" / "Cria a nova
// pasta?" and, on Sim, the folder with every missing level. False when it was not created
// (the operator said no, or it failed: "Problemas ao criar a pasta ...").
[[nodiscard]] bool offer_new_folder(Program& p, const std::string& folder);

// The dialog of two folders (origin, destination) titled `title`, over the values given:
// F1 in either entry picks from the terminal's folder list ("Nome dos diretórios"); an
// origin that does not exist is refused, a destination that does not exist is offered for
// creation (offer_new_folder), and with `refuse_same` the same folder twice is refused
// ("ATENÇÃO! As Pastas não podem ser iguais"); each refusal shows the dialog again. The
// folders come back trimmed, without the trailing "/". False on Esc (or without a screen).
[[nodiscard]] bool ask_folder_pair(Program& p, const std::string& title, std::string& origin, std::string& destination,
                                   bool refuse_same);

// A folder name as the list keeps it: trimmed, without the trailing "/". Empty when it
// cannot be kept (not from the root, longer than 80 characters), with `problem` saying why.
std::string folder_entry(const std::string& typed, std::string* problem = nullptr);

}  // namespace tarvo
