#include "declarations/held_work.h"

#include <fstream>
#include <sstream>

#include "core/cp850.h"
#include "core/date.h"
#include "core/numbers.h"
#include "core/text.h"
#include "declarations/data_tables.h"
#include "declarations/journal_format.h"
#include "declarations/loader.h"
#include "store/durable.h"
#include "store/names.h"

namespace tarvo::declarations {
namespace {

std::string note_path(const store::Access& a) {
    return store::join_path(a.settings.work_folder, "TMP_AB" + a.settings.terminal + ".TXT");
}

std::string mark_name(const std::string& terminal) { return "ABERTA" + terminal + ".TXT"; }

std::string mark_path(const std::string& data_folder, const std::string& terminal) {
    return store::join_path(journal_folder(data_folder), mark_name(terminal));
}

std::string when_text(const DateTime& t) {
    return DTOC(t.date) + " " + STRZERO(t.seconds / 3600, 2) + ":" + STRZERO(t.seconds / 60 % 60, 2) + ":" +
           STRZERO(t.seconds % 60, 2);
}

DateTime when_of(const std::string& text) {
    DateTime t;
    if (text.size() < 19) return t;
    t.date = CTOD(text.substr(0, 10));
    t.seconds = int(VAL(text.substr(11, 2))) * 3600 + int(VAL(text.substr(14, 2))) * 60 + int(VAL(text.substr(17, 2)));
    return t;
}

std::string encode(const HeldWork& w) {
    return "terminal=" + w.terminal + "\ncpf=" + w.cpf + "\nnome=" + w.name + "\npasta=" + w.data_folder +
           "\ndesde=" + when_text(w.since) + "\n";
}

// A note or mark as read; nothing when the file is missing or is not one.
std::optional<HeldWork> read_held(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    HeldWork w;
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "terminal") w.terminal = value;
        else if (key == "cpf") w.cpf = value;
        else if (key == "nome") w.name = value;
        else if (key == "pasta") w.data_folder = value;
        else if (key == "desde") w.since = when_of(value);
    }
    if (w.terminal.empty() || w.cpf.size() != 11) return std::nullopt;
    return w;
}

// The files are rewritten whole under a new name and renamed into place: a crash leaves the
// old one or the new one. Not synced, as the working copies they speak of are not.
void write_held(const std::string& path, const HeldWork& w) {
    (void)store::write_file_atomically(path, encode(w), true, false, "held work");  // replacing: a failure throws
}

}  // namespace

void note_held_work(store::Access& a, const std::string& cpf_in, const std::string& name) {
    HeldWork w;
    w.terminal = a.settings.terminal;
    w.cpf = stored_cpf(cpf_in);
    w.name = trim(name);
    w.data_folder = a.settings.data_folder;
    w.since = clock().now();
    // The same unsaved work taken up again keeps the time it started.
    if (const auto before = read_held(note_path(a)))
        if (before->cpf == w.cpf && before->data_folder == w.data_folder && !before->since.date.empty())
            w.since = before->since;
    try {
        ensure_journal_folder(w.data_folder);
        write_held(note_path(a), w);
        write_held(mark_path(w.data_folder, w.terminal), w);
    } catch (const std::exception& e) {
        // Only the notice is missing: the work itself is in the working copies.
        a.op().status(cp("Aviso de declaração aberta não gravado: ") + e.what());
    }
}

void clear_held_work(store::Access& a) {
    const std::string terminal = a.settings.terminal;
    try {
        if (const auto note = read_held(note_path(a)); note && !note->data_folder.empty())
            store::remove_file(mark_path(note->data_folder, terminal));
        store::remove_file(mark_path(a.settings.data_folder, terminal));
        store::remove_file(note_path(a));
    } catch (const std::exception& e) {
        // A mark left behind only warns the other terminals; this terminal drops it later.
        a.op().status(cp("Aviso de declaração aberta não retirado: ") + e.what());
    }
}

std::optional<HeldWork> held_here(store::Access& a) {
    std::string name;
    const std::string cpf = interrupted_cpf(a, &name);
    if (cpf.empty()) return std::nullopt;
    HeldWork w;
    if (const auto note = read_held(note_path(a)); note && note->cpf == cpf) w = *note;
    w.terminal = a.settings.terminal;
    w.cpf = cpf;
    w.name = name;
    return w;
}

std::vector<HeldWork> held_elsewhere(store::Access& a, const std::string& cpf_in) {
    const std::string cpf = stored_cpf(cpf_in);
    std::vector<HeldWork> out;
    const auto wanted = [](const std::string& name) {
        const std::string up = UPPER(name);
        return up.size() == mark_name("00").size() && up.rfind("ABERTA", 0) == 0 && up.ends_with(".TXT");
    };
    for (const std::string& path : store::folder_entries(journal_folder(a.settings.data_folder), wanted)) {
        const auto w = read_held(path);
        if (w && w->cpf == cpf && w->terminal != a.settings.terminal) out.push_back(*w);
    }
    return out;
}

void drop_stale_mark(store::Access& a) {
    const std::string path = mark_path(a.settings.data_folder, a.settings.terminal);
    const auto mark = read_held(path);
    if (!mark) return;
    const auto held = held_here(a);
    const bool backed = held && held->cpf == mark->cpf && (held->data_folder.empty() || held->data_folder == a.settings.data_folder);
    if (!backed) store::remove_file(path);
}

}  // namespace tarvo::declarations
