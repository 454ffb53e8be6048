#include "shell/sending.h"

#include <sstream>

#include "core/cp850.h"
#include "core/text.h"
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

// The marking list of command 62: Space or Enter marks and unmarks a client, Esc ends.
void mark_clients(Program& p) {
    if (!p.ui || !p.access.ABERTURA(9)) return;
    store::Table& t = p.access.area(9);
    t.set_order(2);
    TableSource source(p.access, t);
    Browse list(*p.ui, source);
    list.title = cp("Selecione os contribuintes para enviar para a receita.");
    list.hint = cp("Espaço ou Enter marca/desmarca   Esc termina e envia os marcados");
    list.start_at_top = true;
    list.columns = {browse_column("Env", "IMPRE", {}, 3), browse_column("Nome do Contribuinte", "NOMECONTR", "@S50"),
                    browse_column("CPF", "CPF", "@R 999.999.999-99")};
    list.jumps = {{JumpRule::Chars::Letters, 2, true}, {JumpRule::Chars::Digits, 1, false}};
    const Browse::Hook toggle = [&p, &t](Browse& b) {
        if (!b.source().valid() || !p.access.REC_LOCK(t, 5)) return BrowseAction::Continue;
        t.put("IMPRE", Value(std::string(trim(t.get("IMPRE").text()) == "S" ? "N" : "S")));
        t.unlock();
        b.refresh_current();
        return BrowseAction::Continue;
    };
    list.hooks[keys::kSpace] = toggle;
    list.hooks[keys::kEnter] = toggle;
    list.run();
    p.access.close(9);
}

}  // namespace

void read_export_environment(Program& p) {
    if (const auto command = env("TARVO_IHASH")) {
        std::istringstream words(*command);
        p.stamp_command.clear();
        for (std::string w; words >> w;) p.stamp_command.push_back(w);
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
    const bool sent = loaded && exporter::PREPARA(d, s, p.export_session);
    p.access.FECHA_PROV();
    return sent;
}

void send_clients(Program& p, int command) {
    if (command == 62) mark_clients(p);
    const std::vector<Client> clients = register_clients(p, command == 62);
    ProgramHooks hooks(p);
    const exporter::ExportSettings s = export_settings(p);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (i > 0 && p.op.escape_pressed() &&
            p.op.ask_yes_no(cp("Abandona a transferência para a receita? ")) == 'S')
            break;
        p.CPF = clients[i].cpf;
        p.NOMECONTR = clients[i].name;
        export_client(p, hooks, clients[i].cpf, s);
    }
    p.access.ABERTURA(50);
}

void rebuild_filing_index(Program& p) {
    exporter::RECUP_INDICE(p.op, export_settings(p), 1);
}

}  // namespace tarvo
