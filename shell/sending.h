// Sending declarations to the tax authority's filing program: the export settings of the
// terminal, one client's declaration loaded and exported, the sending of marked or of all
// clients of the folder (commands 62 and 63) and the rebuild of the program's index (68).
#pragma once

#include <string>
#include <vector>

#include "export/export.h"

namespace tarvo {

struct Program;
class ProgramHooks;

// The environment's settings of the export: TARVO_IHASH the hashing tool's command words
// (default "java -jar" + IHash.jar of the installation folder), TARVO_IHASH_TEMPO its time
// limit in seconds (default 120), TARVO_IRPF_XMLNS the filing program's namespace.
void read_export_environment(Program& p);

// The export settings of this terminal; `irpf_folder` replaces the configured folder.
exporter::ExportSettings export_settings(const Program& p, const std::string& irpf_folder = {});

// Loads the client's declaration of the current data folder (without claiming it for this
// terminal) and exports it. False when it was not exported (the reason shown).
[[nodiscard]] bool export_client(Program& p, ProgramHooks& hooks, const std::string& cpf, const exporter::ExportSettings& s);

// Commands 62 (the clients marked in a list) and 63 (every client of the folder).
void send_clients(Program& p, int command);

// The marking list over the client register ("Seleciona declaração", `footer` under it):
// S marks a client, N or Space unmarks it, Alt+= marks every client and "-" (or Alt+-)
// unmarks every client; F1, F2 and F3 order by name, CPF and status; Esc ends.
// `title` and `heading` (the mark column's) name what the marks are for.
// `rural_only` shows only the clients with rural activity (TEMRURAL "S").
void mark_clients(Program& p, const std::string& footer, const std::string& title = {}, const std::string& heading = "Sele.",
                  bool rural_only = false);
// The CPFs of the clients marked in the register (IMPRE "S"), in its order.
std::vector<std::string> marked_clients(Program& p);

// Command 68: RECUP_INDICE with its question and report.
void rebuild_filing_index(Program& p);

}  // namespace tarvo
