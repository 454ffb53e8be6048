// The commands of transfers and backups driven through the screen: the list of folders (F1)
// of the two-folder dialog, command 22's marking list and its last question, the compressed
// backup and restore of the filing program's files (73 and 76 with choice 2) and the
// restore of every folder from the external disk (75).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "shell/dispatcher.h"
#include "shell/settings_io.h"
#include "tests/shell/shell_fixture.h"
#include "ui/keys.h"
#include "utilities/archiver.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

namespace fs = std::filesystem;

struct Client {
    const char* cpf;
    const char* name;
    const char* rural;
};
// In name order; only BRUNO has rural activity.
constexpr Client kClients[] = {{"11144477735", "ANA", "N"}, {"52998224725", "BRUNO", "S"}, {"39053344705", "CARLA", "N"}};

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TransferCommandsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        start_program();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(program.access.ABERTURA(9));
        store::Table& t = program.access.area(9);
        for (const Client& c : kClients) {
            ASSERT_TRUE(program.access.ADD_REC(t, 1));
            t.put("CPF", Value(std::string(c.cpf)));
            t.put("NOMECONTR", Value(std::string(c.name)));
            t.put("TEMRURAL", Value(std::string(c.rural)));
            t.unlock();
        }
        program.access.close(9);
        fs::create_directories(dest());
    }
    void TearDown() override {
        if (hook_ >= 0) ui.input.remove_after_key_hook(hook_);
        ShellTest::TearDown();
    }
    std::string dest() const { return (folder / "destino").string(); }
    // Writes fields of a client's record in the register of the installation's data folder.
    void set_register(const std::string& cpf, const std::vector<std::pair<std::string, Value>>& fields) {
        ASSERT_TRUE(program.access.ABERTURA(9));
        store::Table& t = program.access.area(9);
        t.set_order(1);
        ASSERT_TRUE(t.seek(Value(cpf))) << cpf;
        ASSERT_TRUE(program.access.REC_LOCK(t, 1));
        for (const auto& [name, v] : fields) t.put(name, v);
        t.unlock();
        program.access.close(9);
    }
    // How many dialogs showed this text.
    std::size_t times_seen(const std::string& utf8) const {
        std::size_t n = 0;
        for (const auto& t : dialog_texts()) n += t.find(utf8) != std::string::npos;
        return n;
    }
    // The clients registered in a data folder, with their marks: CPF -> IMPRE.
    static std::map<std::string, std::string> registered(const fs::path& dir) {
        std::map<std::string, std::string> out;
        store::Table t;
        const std::string path = store::find_file((dir / "IMP0921.DBF").string());
        if (path.empty() || t.open(path, store::OpenMode::Shared) != store::OpenStatus::Ok) return out;
        for (t.go_top(); !t.eof(); t.skip())
            if (!t.deleted()) out[trim(t.get("CPF").text())] = trim(t.get("IMPRE").text());
        return out;
    }
    // From now on, the screen shown when each key was read.
    void record_screens() {
        hook_ = ui.input.add_after_key_hook([this](int) { screens.push_back(backend.dump()); });
    }
    bool shown(const std::string& utf8) const {
        for (const std::string& s : screens)
            if (s.find(utf8) != std::string::npos) return true;
        return false;
    }
    // Whether some screen had a line showing both texts.
    bool shown_on_one_line(const std::string& a, const std::string& b) const {
        for (const std::string& s : screens) {
            std::istringstream lines(s);
            for (std::string l; std::getline(lines, l);)
                if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> screens;

private:
    int hook_ = -1;
};

}  // namespace

// 22,1 "Parcial": F1 in the destination picks it from the folder list; the marking list
// "Transfere declaração" over the origin shows the mark BRUNO already carries, ANA is
// marked there; both go, CARLA stays; Yes to the last question makes the destination the
// data folder, with BRUNO (the last transferred) the current client.
TEST_F(TransferCommandsTest, AListedFolderThePartialMarkingListAndTheFolderChange) {
    backend.script({keys::kDown, dest(), keys::kEnter, keys::kEsc});
    MENUSELECT(program, 15, 0, 0);  // the destination joins the folder list
    set_register("52998224725", {{"IMPRE", Value(std::string("S"))}});
    record_screens();
    backend.script({keys::kEnter,                               // the origin: the data folder
                    keys::kF1, keys::kDown, keys::kEnter,       // the destination from the list
                    keys::kEnter,                               // accepted
                    keys::kEnter, keys::kEnter, keys::kEnter,   // "Parcial", "Copiar", "Tudo"
                    "S", keys::kEsc,                            // ANA marked; the list ends
                    keys::kRight, keys::kEnter,                 // "2 - Substitui os dados"
                    Wait{1}, "s"});                             // "Muda para a pasta ... ?"
    MENUSELECT(program, 22, 1, 0);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    EXPECT_TRUE(shown("Nome dos diretórios"));
    EXPECT_TRUE(shown("Transfere declaração"));
    EXPECT_TRUE(shown("│Status      │Trans │"));
    EXPECT_TRUE(shown("│BRUNO                         │            │S     │"));  // its mark, carried
    EXPECT_TRUE(shown("│CARLA                         │            │      │"));
    EXPECT_TRUE(saw("Muda para a pasta " + dest() + " ?"));
    const auto there = registered(dest());
    EXPECT_EQ(there.size(), 2u);
    EXPECT_EQ(there.count("11144477735"), 1u);
    EXPECT_EQ(there.count("52998224725"), 1u);
    EXPECT_EQ(registered(folder).size(), 3u);  // a copy keeps the origin
    EXPECT_EQ(program.access.settings.data_folder, dest());
    EXPECT_EQ(trim(program.config.ROTADOANO), dest());
    EXPECT_EQ(trim(program.CPF), "52998224725");
    EXPECT_EQ(trim(program.NOMECONTR), "BRUNO");
}

// "Só RUX": the marking list shows only the clients with rural activity; a move of the
// rural part; No to the last question leaves the data folder and the current client.
TEST_F(TransferCommandsTest, TheRuralPartListsOnlyRuralClientsAndNoStaysInTheFolder) {
    const std::string current = program.CPF;
    record_screens();
    backend.script({keys::kEnter, keys::ctrl_letter('Y'), dest(), keys::kEnter,
                    keys::kEnter,                                  // "Parcial"
                    keys::kRight, keys::kEnter,                    // "Mover"
                    keys::kRight, keys::kRight, keys::kEnter,      // "Só RUX"
                    "S", keys::kEsc,                               // BRUNO, the only one listed
                    keys::kRight, keys::kEnter, Wait{1}, "n"});
    MENUSELECT(program, 22, 1, 0);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    EXPECT_TRUE(shown("BRUNO"));
    EXPECT_FALSE(shown("ANA"));
    EXPECT_FALSE(shown("CARLA"));
    EXPECT_EQ(registered(dest()), (std::map<std::string, std::string>{{"52998224725", "S"}}));
    EXPECT_EQ(registered(folder).size(), 3u);  // a part moved alone keeps the register record
    EXPECT_EQ(program.access.settings.data_folder, folder.string());
    EXPECT_EQ(program.CPF, current);
}

// By status: 0 ends before the folders are asked; a code not in the status register
// opens its pick list, the code picked is shown with its text and used once the form is
// left with Esc; the same folder twice is refused; a status found marks its clients and
// unmarks the others in the origin, and is copied.
TEST_F(TransferCommandsTest, ByStatusZeroEndsTheSameFolderIsRefusedAndMatchesAreMarked) {
    backend.script({keys::kEnter});
    MENUSELECT(program, 22, 2, 0);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    EXPECT_TRUE(registered(dest()).empty());

    set_register("39053344705", {{"ESTATUS", Value(3)}});
    set_register("11144477735", {{"IMPRE", Value(std::string("S"))}});
    record_screens();
    backend.script({"15",                                       // not registered: the pick list
                    keys::kHome, keys::kDown, keys::kDown,      // 3 "Em revisão" (shipped) taken there
                    keys::kEnter,
                    keys::kEsc,                                 // the form read again, left
                    keys::kEnter, keys::ctrl_letter('Y'), folder.string(), keys::kEnter,  // the same folder
                    keys::kEnter,                                                       // the error
                    keys::kEnter, keys::ctrl_letter('Y'), dest(), keys::kEnter,
                    "s",                                        // "Confirma a transferência de   1 declarações"
                    Wait{1}, "n"});
    MENUSELECT(program, 22, 2, 0);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    EXPECT_TRUE(saw("ATENÇÃO! As Pastas não podem ser iguais"));
    EXPECT_TRUE(shown("Cod."));
    EXPECT_TRUE(shown_on_one_line("Descrição:", "Em revisão"));
    EXPECT_TRUE(saw("Confirma a transferência de   1 declarações"));
    EXPECT_EQ(registered(folder), (std::map<std::string, std::string>{
                                      {"11144477735", "N"}, {"52998224725", "N"}, {"39053344705", "S"}}));
    EXPECT_EQ(registered(dest()).count("39053344705"), 1u);
    EXPECT_EQ(registered(dest()).size(), 1u);
}

// "Total" with "Mover": every client is marked and counted; Esc before the first client is
// answered No, Esc before the second Yes: only the first moved and deleted in the origin.
TEST_F(TransferCommandsTest, EscDuringAMoveDeletesOnlyTheClientsAlreadyMoved) {
    backend.script({keys::kEnter, keys::ctrl_letter('Y'), dest(), keys::kEnter,
                    keys::kRight, keys::kEnter,              // "Total"
                    keys::kRight, keys::kEnter,              // "Mover"
                    keys::kEnter,                            // "Tudo"
                    "s",                                     // "Movendo os dados...   3 contribuintes"
                    keys::kRight, keys::kEnter,              // "2 - Substitui os dados"
                    keys::kEsc, "n", keys::kEsc, "s",        // "Abandona a transferência?"
                    Wait{1}, "n"});
    MENUSELECT(program, 22, 1, 0);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    EXPECT_TRUE(saw("Movendo os dados...   3 contribuintes da pasta:"));
    EXPECT_TRUE(saw("Abandona a transferência?"));
    EXPECT_EQ(registered(dest()), (std::map<std::string, std::string>{{"11144477735", "S"}}));
    EXPECT_EQ(registered(folder), (std::map<std::string, std::string>{{"52998224725", "S"}, {"39053344705", "S"}}));
}

// By the time of the last save: the day, hour and minute typed select the saves at or
// after them that day.
TEST_F(TransferCommandsTest, ByTimeTheDayHourAndMinuteTypedSelect) {
    set_register("11144477735", {{"DATAFIM", Value(Date::from_dmy(10, 3, 2021))}, {"HORAFIM", Value(std::string("14:30:00"))}});
    set_register("52998224725", {{"DATAFIM", Value(Date::from_dmy(10, 3, 2021))}, {"HORAFIM", Value(std::string("14:29:59"))}});
    set_register("39053344705", {{"DATAFIM", Value(Date::from_dmy(9, 3, 2021))}, {"HORAFIM", Value(std::string("15:00:00"))}});
    backend.script({keys::kEnter, "14", "30",                          // today, 14:30
                    keys::kEsc,                                        // the form read again, left
                    keys::kEnter, keys::ctrl_letter('Y'), dest(), keys::kEnter,
                    "s", Wait{1}, "n"});
    MENUSELECT(program, 22, 3, 0);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    EXPECT_TRUE(saw("Confirma a transferência de   1 declarações"));
    EXPECT_EQ(registered(dest()).size(), 1u);
    EXPECT_EQ(registered(dest()).count("11144477735"), 1u);
}

// By time: a day that does not exist, an hour above 23 or a minute above 59 is refused with
// its message and kept for correction (never cut to the largest); the value corrected is
// the one used.
TEST_F(TransferCommandsTest, ByTimeADayHourOrMinuteOutOfRangeIsRefusedAndCorrected) {
    set_register("11144477735", {{"DATAFIM", Value(Date::from_dmy(10, 3, 2021))}, {"HORAFIM", Value(std::string("14:30:00"))}});
    set_register("52998224725", {{"DATAFIM", Value(Date::from_dmy(10, 3, 2021))}, {"HORAFIM", Value(std::string("23:59:00"))}});
    struct Case {
        const char* what;
        std::vector<ScriptItem> typed;  // up to 14:30 of 10/03/2021, through the refusal
        const char* message;
    };
    const Case cases[] = {
        {"31/02", {"31022021", keys::kEnter, "10032021", "14", "30"}, "Data inválida"},
        {"hour 24", {keys::kEnter, "24", keys::kEnter, "14", "30"}, "Hora inválida: informe de 00 a 23"},
        {"hour 99", {keys::kEnter, "99", keys::kEnter, "14", "30"}, "Hora inválida: informe de 00 a 23"},
        {"minute 60", {keys::kEnter, "14", "60", keys::kEnter, "30"}, "Minuto inválido: informe de 00 a 59"},
    };
    const std::string confirm = "Confirma a transferência de   2 declarações";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t refused = times_seen(c.message), confirmed = times_seen(confirm);
        std::vector<ScriptItem> script = c.typed;
        for (const ScriptItem& k : std::vector<ScriptItem>{keys::kEsc, keys::kEnter, keys::ctrl_letter('Y'), dest(),
                                                           keys::kEnter, "s", Wait{1}, "n"})
            script.push_back(k);
        backend.script(script);
        MENUSELECT(program, 22, 3, 0);
        EXPECT_EQ(backend.pending(), 0u) << backend.dump();
        EXPECT_EQ(times_seen(c.message), refused + 1);
        // 14:30 selects both saves of that day; 23:59 (an hour or minute cut) only one.
        EXPECT_EQ(times_seen(confirm), confirmed + 1);
    }
}

// The start-up reminder's "Sim" copies every folder onto the disk given and records the date.
TEST_F(TransferCommandsTest, TheStartUpReminderCopiesEveryFolderAndRecordsTheDate) {
    program.config.ULTBACK = Date::from_dmy(1, 3, 2021);
    ASSERT_TRUE(write_config(program, {"ULTBACK"}));
    program.access.close_all();
    const std::string disk = (folder / "pendrive").string();
    fs::create_directories(disk);
    Program again(&ui, op);
    backend.script({"s", keys::kEnter, disk, keys::kEnter, keys::kEnter, keys::kAltT, "s"});
    ASSERT_EQ(MAIN(again), 0);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    EXPECT_TRUE(saw("Feita a cópia de uma unica pasta"));
    EXPECT_TRUE(fs::exists(fs::path(disk + folder.string()) / "IMP0921.DBF"));
    store::Table t;
    ASSERT_TRUE(open(t, "CONFIG", "NRO_TERM"));
    ASSERT_TRUE(t.seek(Value(std::string("07"))));
    EXPECT_EQ(t.get("ULTBACK").date(), Date::from_dmy(10, 3, 2021));
}

namespace {

class FilingBackupCommandsTest : public TransferCommandsTest {
protected:
    void SetUp() override {
        TransferCommandsTest::SetUp();
        if (HasFatalFailure()) return;
        std::string why;
        if (!utilities::archiver_available(why)) GTEST_SKIP() << "7z (p7zip-full) is not installed";
    }
    std::map<std::string, std::string> contents(const fs::path& dir) {
        std::map<std::string, std::string> r;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) r[e.path().filename().string()] = bytes_of(e.path());
        return r;
    }
};

}  // namespace

// 73,2 archives the filing program's transmitted declarations into the copy folder and keeps
// it; 76,2 puts them back over that folder (No first: nothing changed).
TEST_F(FilingBackupCommandsTest, TheFilingProgramsFilesArchivedAndPutBack) {
    const fs::path irpf = folder / "IRPF2021", sent = irpf / "transmitidas", copies = folder / "copias";
    fs::create_directories(irpf / "aplicacao" / "dados");
    fs::create_directories(sent);
    fs::create_directories(copies);
    std::ofstream(sent / "11144477735-IRPF-A-2021-2020-ORIGI.DEC") << "declaracao";
    std::ofstream(sent / "11144477735-IRPF-A-2021-2020-ORIGI.REC") << "recibo";
    const auto before = contents(sent);
    program.config.ROTAJAVA = (irpf / "aplicacao" / "dados").string();
    program.config.ROTABACK = copies.string();
    backend.script({keys::kEnter, keys::kEnter, "s"});
    MENUSELECT(program, 73, 2, 0);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    EXPECT_TRUE(saw("Compacta os dados da pasta\n" + sent.string()));
    ASSERT_TRUE(fs::exists(copies / "RF_ZIP21.zip"));
    const std::string archived = bytes_of(copies / "RF_ZIP21.zip");
    EXPECT_EQ(trim(program.config.ROTABACK), copies.string());

    std::ofstream(sent / "11144477735-IRPF-A-2021-2020-ORIGI.REC") << "estragado";
    fs::remove(sent / "11144477735-IRPF-A-2021-2020-ORIGI.DEC");
    const auto damaged = contents(sent);
    backend.script({keys::kEnter, keys::kEnter, "n"});
    MENUSELECT(program, 76, 2, 0);
    EXPECT_TRUE(saw("Recupera os dados em\n" + sent.string()));
    EXPECT_EQ(contents(sent), damaged);
    backend.script({keys::kEnter, keys::kEnter, "s"});
    MENUSELECT(program, 76, 2, 0);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    EXPECT_EQ(contents(sent), before);
    EXPECT_EQ(bytes_of(copies / "RF_ZIP21.zip"), archived);  // never changed by the restore
}

// 72 archives every folder of the list onto the external disk; 75 brings them back from
// there over a damaged register, the archive left on the disk.
TEST_F(FilingBackupCommandsTest, EveryFolderRestoredFromTheExternalDisk) {
    const std::string disk = (folder / "pendrive").string();
    fs::create_directories(disk);
    backend.script({disk, keys::kEnter, "s"});
    MENUSELECT(program, 72, 1, 0);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    const fs::path archive = fs::path(disk + folder.string()) / "IR_ZIP21.zip";
    ASSERT_TRUE(fs::exists(archive));
    const std::string archived = bytes_of(archive);
    const auto names = [&] {
        std::map<std::string, std::string> out;
        store::Table t;
        EXPECT_TRUE(open(t, "IMP0921"));
        for (t.go_top(); !t.eof(); t.skip()) out[trim(t.get("CPF").text())] = trim(t.get("NOMECONTR").text());
        return out;
    };
    const auto backed_up = names();
    set_register("11144477735", {{"NOMECONTR", Value(std::string("ESTRAGADO"))}});
    ASSERT_NE(names(), backed_up);
    backend.script({disk, keys::kEnter, "s"});
    MENUSELECT(program, 75, 1, 0);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    EXPECT_TRUE(saw("Recupera os dados em\n" + folder.string()));
    EXPECT_EQ(names(), backed_up);
    EXPECT_EQ(bytes_of(archive), archived);
}
