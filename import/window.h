// The import window (CONVERT): its menu of every way of bringing data in (CRIA_MENUCONV),
// each entry run by SEL_ITEM; for the plain files the folder window (PEGAOSDIR), the search
// of the source folder with the choice of the clients (the list of table LISNOME), the
// counts window while the marked files are read, and the copy of the auxiliary tables.
// The income statements and last year's clients of this system have their own entries; those
// of the filing program's files are shown and say that they are not available in this version.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "import/import.h"
#include "store/access.h"

namespace tarvo {
struct Ui;
}

namespace tarvo::import {

// What the window needs of the program around it (the shell owns the settings, the folder
// list and the current data folder).
class ImportHost {
public:
    virtual ~ImportHost() = default;
    virtual Ui& ui() = 0;
    virtual store::Access& access() = 0;
    // The data folders of the terminal's folder list.
    virtual std::vector<std::string> folders() = 0;
    // A folder of the terminal's settings record (CONFIG) by its field: ROTAANTER,
    // ROTAREANT, DIRPROV, DIRINST, ROTADOANO.
    virtual std::string setting(const std::string& field) = 0;
    // Folders of the settings record written back together (field, folder).
    virtual void keep_settings(const std::vector<std::pair<std::string, std::string>>& fields) = 0;
    // The filing program's folder of last year's saved declarations: the origin proposed
    // when DIRPROV is empty.
    virtual std::string saved_declarations_folder() = 0;
    // Creates a destination folder that does not exist (the folder window has asked), with
    // every missing level; false when it could not.
    virtual bool create_folder(const std::string& folder) = 0;
    // Makes `folder` the current data folder; false when it could not be.
    virtual bool use_data_folder(const std::string& folder) = 0;
    // AJUST_DIR: a folder that received converted clients joins the terminal's folder list
    // as its only selected folder, unless it is listed already.
    virtual void AJUST_DIR(const std::string& folder) = 0;
};

// The menu's options (SEL_ITEM's first argument).
enum Option {
    kPreviousYear = 1,
    kCashBookProgram = 2,
    kFilingDeclarations = 3,
    kFilingGains = 4,
    kFilingReceipts = 5,
    kFilingRural = 6,
    kFilingPrefilled = 7,
    kFilingIndividuals = 8,
    kStatements = 9,
    kFilingCarneLeao = 10,
    kFilingCashBook = 11,
    kAssetsText = 20,
    kAssetsXml = 21,
    kAuxiliaryTables = 22,
    kCarneLeaoText = 23,
    kRuralBook = 24,
    kAccessCodes = 25,
};

// CONVERT: the window titled "Importacao de dados " with its menu, until "Terminar".
void CONVERT(ImportHost& host);

// SEL_ITEM(option, variant): one entry of the menu.
void SEL_ITEM(ImportHost& host, int option, int variant);

// PEGAOSDIR: the folder window of an import option: the source and the destination, which
// becomes the data folder (for the auxiliary tables, the installation folder). Mode 1 (last
// year of this system and the plain files) proposes the source from ROTAANTER; mode 3 (the
// filing program's files, options 3-11) from DIRPROV for options 4, 6, 7 and 8 and from
// ROTAREANT for the others. Option 1 has a third entry, last year's installation folder,
// whose folder list F1 shows for picking the source, and needs last year's tables in the
// source. The folders chosen are kept in the settings record. False when the operator gave
// up (Esc, or "N" to "Continua procurando?").
[[nodiscard]] bool PEGAOSDIR(ImportHost& host, int option, std::string& source, std::string& destination);
// The mode of an option's folder window: 3 for the filing program's files, else 1.
int folder_mode(int option);

// The source files of a kind in `folder`: "Bens*.TXT", "Bens*.XML", "*LEAO.TXT", the
// "*.txt" whose names hold "LCDPR"; names matched without regard to case, in name order.
std::vector<std::string> source_files(Kind kind, const std::string& folder);

// The choice list (table LISNOME) filled with the files of registered clients (the rural
// books with their own producer, registered or not). Answers the number of rows.
int fill_choice_list(store::Access& access, Kind kind, const std::string& folder, const std::vector<std::string>& files);
// The choice list on screen over table LISNOME (already filled), until the operator ends it.
void edit_choice_list(ImportHost& host, store::Access& access);
// The files marked in the choice list, in its name order.
std::vector<std::string> marked_files(store::Access& access);

// MOSTRA_CONTAGEM: the counts window's five lines ("A converter", "Convertidos", "Já
// existente", "Não converter", "Faltam").
struct Counts {
    int total = 0, done = 0, existing = 0, refused = 0;
};
void MOSTRA_CONTAGEM(Ui& ui, const Counts& c);
inline constexpr int kCountsWindow = 41;
inline constexpr int kChoiceList = 56;  // the list of the files or clients found (table LISNOME)
inline constexpr int kLisNome = 70;

// The entries of the income statements (option 9, variants 1-4) and of last year's clients of
// this system (option 1).
void CONVFOLHA(ImportHost& host, int variant);
void CONVIRZORVA(ImportHost& host);

// The auxiliary tables ("aux*.DBF" of the installation folder) copied from `source` to
// `destination`; the report of those copied. False (told) when one is missing in the source
// or cannot be replaced.
[[nodiscard]] bool copy_auxiliary_tables(store::Access& access, const std::string& source, const std::string& destination);

}  // namespace tarvo::import
