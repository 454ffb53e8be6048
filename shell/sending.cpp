#include "shell/sending.h"

#include <sstream>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "declarations/client_lists.h"
#include "declarations/loader.h"
#include "entry/browse.h"
#include "shell/declaration_hooks.h"
#include "shell/environment.h"
#include "shell/program.h"
#include "store/table.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

struct Client {
    std::string cpf, name;
};

// The clients of the folder's register: all of them, or those marked to send (IMPRE "S").
std::vector<Client> register_clients(Program& p, bool marked_only) {
    std::vector<Client> out;
    if (!p.access.ABERTURA(9)) return out;
    store::Table& t = p.access.area(9);
    for (t.go_top(); !t.eof(); t.skip()) {
        if (marked_only && trim(t.get("IMPRE").text()) != "S") continue;
        const std::string cpf = trim(t.get("CPF").text());
        if (!cpf.empty()) out.push_back({cpf, trim(t.get("NOMECONTR").text())});
    }
    p.access.close(9);
    return out;
}

// Sets the mark of the register's current record (locked, written, released).
bool set_mark(Program& p, store::Table& t, const char* mark) {
    if (!p.access.REC_LOCK(t, 5)) return false;
    t.put("IMPRE", Value(std::string(mark)));
    t.unlock();
    return true;
}

// Sets the mark of every client of the register under the file lock; the record stays.
void set_every_mark(Program& p, store::Table& t, const char* mark) {
    if (!p.access.FIL_LOCK(t, 5)) return;
    const std::uint32_t at = t.recno();
    for (t.go_top(); !t.eof(); t.skip()) t.put("IMPRE", Value(std::string(mark)));
    t.unlock();
    t.go_to(at);
}

}  // namespace

void mark_clients(Program& p, const std::string& footer, const std::string& title, const std::string& heading,
                  bool rural_only) {
    if (!p.ui || !p.access.ABERTURA(9)) return;
    store::Table& t = p.access.area(9);
    t.set_order(kClientNameOrder);
    auto texts = status_texts(p.access);
    TableSource::Filter rural;
    if (rural_only) rural = [](const store::Table& r) { return trim(r.get("TEMRURAL").text()) == "S"; };
    TableSource source(p.access, t, rural);
    Browse list(*p.ui, source);
    list.top = 4;
    list.left = 4;
    list.bottom = 24;
    list.right = 70;
    list.title = title.empty() ? cp("Seleciona declaração") : title;
    list.footer = footer;
    list.hint = "[F1 Ordem Nome][F2 Ordem CPF][F3 Ordem Status][Marque com S nos nomes][Esc termina]"
                "[Alt+ Marca todos][ALT- Desmarca]";
    list.start_at_top = true;
    BrowseColumn name = browse_column(" Nome do Contribuinte ", "NOMECONTR", {}, 30);
    name.value = [](const BrowseSource& s) { return Value(substr(s.get("NOMECONTR").text(), 1, 30)); };
    BrowseColumn status = browse_column("Status", "ESTATUS", {}, 12);
    status.value = [texts](const BrowseSource& s) {
        const auto it = texts.find(int(s.get("ESTATUS").number()));
        return Value(it == texts.end() ? std::string() : substr(it->second, 1, 12));
    };
    list.columns = {browse_column(" CPF ", "CPF", "@R 999.999.999-99"), name, status,
                    browse_column(heading, "IMPRE", "@!", 5)};
    list.frozen = 3;
    list.order_keys = {{keys::kF1, kClientNameOrder}, {keys::kF2, kClientCpfOrder}, {keys::kF3, kClientStatusOrder}};
    const auto mark_one = [&p, &t](const char* mark) {
        return [&p, &t, mark](Browse& b) {
            if (b.source().valid() && set_mark(p, t, mark)) {
                b.refresh_current();
                b.move(keys::kDown);
            }
            return BrowseAction::Continue;
        };
    };
    const auto mark_all = [&p, &t](const char* mark) {
        return [&p, &t, mark](Browse& b) {
            set_every_mark(p, t, mark);
            b.refresh_all();
            return BrowseAction::Continue;
        };
    };
    for (int key : {int('S'), int('s')}) list.hooks[key] = mark_one("S");
    for (int key : {int('N'), int('n'), int(keys::kSpace)}) list.hooks[key] = mark_one("N");
    list.hooks[keys::kAltEquals] = mark_all("S");
    for (int key : {int('-'), int(keys::kAltMinus)}) list.hooks[key] = mark_all("N");
    list.run();
    p.access.close(9);
}

std::vector<std::string> marked_clients(Program& p) {
    std::vector<std::string> out;
    for (const Client& c : register_clients(p, true)) out.push_back(c.cpf);
    return out;
}

void read_export_environment(Program& p) {
    if (const auto command = env("TARVO_IHASH")) {
        std::istringstream words(*command);
        p.stamp_command.clear();
        for (std::string w; words >> w;) p.stamp_command.push_back(w);
    }
    if (const auto seconds = env("TARVO_IHASH_TEMPO")) {
        const double n = VAL(*seconds);
        if (n >= 1) p.stamp_seconds = int(n);
    }
    p.irpf_namespace = env("TARVO_IRPF_XMLNS").value_or("");
}

exporter::ExportSettings export_settings(const Program& p, const std::string& irpf_folder) {
    exporter::ExportSettings s;
    s.LOCIRPF = irpf_folder.empty() ? p.LOCIRPF() : with_trailing_slash(strip_trailing_slash(irpf_folder));
    s.LOCTRAB = with_trailing_slash(strip_trailing_slash(p.access.settings.work_folder));
    s.NUSU = p.NUSU;
    if (!p.irpf_namespace.empty()) s.xml_namespace = p.irpf_namespace;
    s.stamp.command = p.stamp_command;
    if (s.stamp.command.empty()) s.stamp.command = {"java", "-jar", p.ARQDEF() + "IHash.jar"};
    s.stamp.working_dir = p.ROTADEF;
    s.stamp.timeout = std::chrono::seconds(p.stamp_seconds);
    s.OPCAO_1 = p.OPCAO_1;
    s.ENV_STAT = int(p.config.ENV_STAT);
    s.OPC_TRAN = int(p.config.OPC_TRAN);
    return s;
}

bool export_client(Program& p, ProgramHooks& hooks, const std::string& cpf, const exporter::ExportSettings& s) {
    Declaration d(p.access);
    d.reg.CPF = cpf;
    declarations::DeclarationSession session(d, declaration_settings(p), hooks);
    session.command = s.OPCAO_1;  // not opened for editing: no claim on the client
    const bool loaded = declarations::INIC_VAR(session, 1, 1);
    // A client open on another terminal: that terminal writes its register record back when it
    // leaves the declaration, and the delivery date (with the late-filing fine) would be lost.
    const std::string open_on = trim(d.reg.NUSUAT);
    if (loaded && !open_on.empty() && open_on != session.terminal() &&
        !declarations::warn_open_elsewhere(session, open_on)) {
        p.op.error(cp("declaração aberta em outro terminal (") + open_on + ")");
        p.access.FECHA_PROV();
        return false;
    }
    const bool sent = loaded && exporter::PREPARA(d, s, p.export_session);
    p.access.FECHA_PROV();
    return sent;
}

void send_clients(Program& p, int command) {
    if (command == 62) mark_clients(p, cp("Selecione os contribuintes para enviar para a receita."));
    const std::vector<Client> clients = register_clients(p, command == 62);
    ProgramHooks hooks(p);
    const exporter::ExportSettings s = export_settings(p);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (i > 0 && p.op.escape_pressed() &&
            p.op.ask_yes_no(cp("Abandona a transferência para a receita? ")) == 'S')
            break;
        p.CPF = clients[i].cpf;
        p.NOMECONTR = clients[i].name;
        (void)export_client(p, hooks, clients[i].cpf, s);  // a client that fails was named; the next goes on
    }
    (void)p.access.ABERTURA(50);  // reopened for the menu; a failure was named
}

void rebuild_filing_index(Program& p) {
    (void)exporter::RECUP_INDICE(p.op, export_settings(p), 1);  // the command shows its outcome
}

}  // namespace tarvo
