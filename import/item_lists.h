// EXPORTA: the item lists of the selected clients written as files for another installation
// or another program: the assets as the text or XML files the assets imports read (the
// whole selection in one text file, or one file per client), and the debts, payments,
// register, rural assets, rural debts and rural properties as text files, one line per row
// with the fields of the table separated by TAB after a line of the fields' names. Texts in
// Windows-1252, lines ending CR LF. The register's access codes and passwords are not written.
#pragma once

#include <string>
#include <vector>

#include "store/access.h"

namespace tarvo::import {

// The kinds (command 32's choices): 1 assets (form 1 one text file, 2 a text file per
// client, 3 an XML file per client), 2 debts, 3 payments, 4 register, 5 rural assets, 6
// rural debts, 7 rural properties.
// Writes the files into `folder` (each whole or not at all); `files` gets their paths. False
// (told) when a client's rows could not be read or a file could not be written.
[[nodiscard]] bool EXPORTA(store::Access& access, int kind, int form, const std::vector<std::string>& cpfs,
                           const std::string& folder, std::vector<std::string>& files);

}  // namespace tarvo::import
