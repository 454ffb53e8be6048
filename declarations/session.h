// The open declaration with what its routines need: the Declaration object, the program
// settings they read (filled by the shell from CONFIG and DEFINE), the sending to the
// official program (built above) and the run state of loading and saving.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/operator.h"
#include "declarations/client_lock.h"
#include "declarations/journal_format.h"
#include "model/declaration.h"
#include "screens/screen_state.h"

namespace tarvo::declarations {

// Program settings the declaration's life depends on. The folders and the terminal
// number (NUSU) are those of the Access object the Declaration works through.
struct DeclarationSettings {
    std::string NOMEAG;  // the operator (CONFIG), written to the register at each save
    int STATRAVA = 0;    // status that locks a declaration against saving; 0 = none (DEFINE)
    int TEMP_SAL = 15;   // minutes between automatic saves; 0/98/99 special (DEFINE)
    int TEMP_DES = 4;    // idle minutes after which the work clock stops; 0 never (DEFINE)
    int OPTTRAN = 0;     // sending on a final save: 0 never, 1 always, 2 status SOESTE (CONFIG)
    int SOESTE = 9;      // status that OPTTRAN 2 sends (CONFIG)
    int OPCFIM = 0;      // after closing: 1 main menu, 0 client selection (CONFIG)
    double NVALDOLAR = 0;  // dollar rate of the rural result abroad (DEFINE VAL_DOLAR); 0: the year's own
};

// The sending to the official filing program at the end of a final save, which lives above
// this folder. The defaults refuse; the shell installs the real ones.
struct DeclarationHooks {
    virtual ~DeclarationHooks() = default;
    // Sending to the official filing program at the end of a final save: the guard (the
    // program's folder is configured, the warning) and then the export. False: not sent.
    virtual bool send_guard(Declaration&) { return false; }
    virtual bool export_declaration(Declaration&) { return false; }
};

struct DeclarationSession {
    DeclarationSession(Declaration& decl, DeclarationSettings settings, DeclarationHooks& hooks)
        : decl(decl), settings(std::move(settings)), hooks(hooks) {}

    Declaration& decl;
    DeclarationSettings settings;
    DeclarationHooks& hooks;
    int command = 11;  // OPCAO_1: the main-menu command that opened the declaration
    // The load computes the whole declaration (tax::BALANCO). A caller that saves straight
    // after loading (the batch recomputation) turns it off: the save computes it once.
    bool compute_at_load = true;
    // A caller that saves straight after loading (the batch recomputation) keeps the client's
    // lock from the load to the save: no other save of the client can come in between, so
    // the save leaves out the lists that are as they were read.
    bool hold_until_save = false;
    // The load first completes every save of the folder left unfinished (a restore's switch
    // among them), not only the client's own. A batch does it while its group holds no
    // client: a group's locks keep any restore out meanwhile.
    bool settle_folder = true;
    // This terminal's working copies are known to hold no unsaved work (a batch, once it
    // loaded a client into them: it never leaves work there): no need to look again.
    bool copies_hold_no_work = false;
    // Where a batch gathers the clients' USOLOG entries, appended together once their group
    // is written (append_usage_log): the log is taken up once a group, not once a client.
    std::vector<store::UsoLogRecord>* usage_entries = nullptr;

    ScreenState screen;  // what the declaration's screens share with the menu (the computation never reads it)

    store::Access& access() { return decl.access; }
    Operator& op() { return decl.access.op(); }
    const std::string& terminal() const { return decl.access.settings.terminal; }

    // Run state.
    bool marked_open = false;      // NUSUAT was set to this terminal by the load
    bool never_saved_new = false;  // a client created by this load and not saved yet
    bool recovery_declined = false;  // the operator answered No to the recovery offer
    int size_used = 0;             // VETAMHO at the last save
    DateTime session_start;        // when this period of work began (for USOLOG)
    int session_seconds = 0;       // seconds of this period, up to the last VETEMPO
    // Per table, the client's rows the load read (or the last save wrote): the rows the
    // next save replaces. Kept beside the working copies too, for a recovery.
    std::map<int, LoadedRows> loaded;
    // With hold_until_save: the client's lock taken by the load, and the tables whose file
    // has the catalogue's layout (their rows were read as they are stored).
    ClientLock load_lock;
    std::set<int> stored_as_read;
};

}  // namespace tarvo::declarations
