#include "shell/update_command.h"

#include <chrono>
#include <string>

#include "core/cp850.h"
#include "core/text.h"
#include "core/year.h"
#include "shell/dialogs.h"
#include "shell/program.h"
#include "shell/settings_io.h"
#include "shell/update_check.h"

namespace tarvo {

void INTER(Program& p, int mode) {
    if (p.update_url.empty()) {
        if (mode == 1) error_box(p, {cp("Endereço da atualização não configurado."), cp("Não é possível saber se há atualização!")});
        return;
    }
    status_note(p, cp("Verificando se existe atualização...."));
    const FetchResult fetched = fetch_update_page(p.update_url, std::chrono::seconds(15));
    status_note(p, "");
    if (!fetched.ok) {
        error_box(p, {"Erro no acesso a Internet. Tente depois!", cp("Não é possível saber se há atualização!")});
        if (trim(p.define.VER_ATUAL) == "S") {
            p.define.VER_ATUAL = ask_yes_no(p, {cp("Continua a fazer essa verificação sempre na entrada?")}, {}, 'S') ? "S" : "N";
            (void)write_define(p, {"VER_ATUAL"});  // a failure was shown; the answer holds for this run
        }
        return;
    }
    const UpdateReply reply = parse_update_reply(fetched.body);
    if (!reply.selic.empty()) store_selic(p, reply.selic);
    else if (mode == 1 && !reply.selic_problem.empty())
        error_box(p, {cp("A tabela SELIC recebida está incorreta (") + reply.selic_problem + ").", cp("Nada foi gravado.")});
    if (!reply.has_version) {
        if (mode == 1) error_box(p, {cp("Não houve leitura sobre a atualização!")});
        return;
    }
    if (reply.date != year::CULTIMAVER) {
        if (ask_yes_no(p, {cp("Aviso! Existe a versão ") + reply.version + " diferente da sua " + program_version(),
                           cp("Atualização feita em ") + reply.date + ". Deseja atualizar agora?"},
                       cp("Atualização de versão")))
            // Updates are installed by the office's package manager from an authenticated
            // source, never downloaded by the program itself.
            error_box(p, {cp("Nova atualização não instalada!"), cp("Instale a nova versão pelo pacote de distribuição.")});
    } else if (mode == 1) {
        info_box(p, {cp("Não existe atualização no momento!")});
    }
}

}  // namespace tarvo
