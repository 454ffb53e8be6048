// The export of the open declaration: the questions before it, the document, the copy
// and stamp, the report and the status after sending (PREPARA).
#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "export/export.h"
#include "export/register.h"
#include "model/declaration.h"
#include "tax/loaded_values.h"

namespace tarvo::exporter {
namespace {

std::string elapsed_text(int seconds) {
    if (seconds < 0) seconds += 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

}  // namespace

bool PREPARA(Declaration& d, const ExportSettings& s, ExportSession& session) {
    Operator& op = d.access.op();
    if (s.LOCIRPF.empty()) {
        if (s.OPCAO_1 > 60) op.error(cp("Preencha em Env Receita o Local onde está o programa da receita"));
        return false;
    }
    // Values no form would accept (written by another program, left on the forms uncorrected)
    // are never sent.
    if (const std::vector<std::string> faults = tax::declaration_faults(d); !faults.empty()) {
        std::string text = cp("A declaração não foi transferida: valores que os formulários não aceitam:");
        for (std::size_t i = 0; i < faults.size() && i < 8; ++i) text += "\n" + faults[i];
        if (faults.size() > 8) text += "\n... e mais " + std::to_string(faults.size() - 8);
        op.error(text);
        return false;
    }
    const int started = seconds_since_midnight();
    // The figures are those the whole computation gave when the declaration was loaded or
    // saved just before (tax::BALANCO): one saved by an older version or changed by another
    // program is judged and sent with figures consistent with its lists.
    if (d.reg.SALDO < 0) {
        op.status("\a");
        if (op.ask_yes_no(cp("ATENÇÃO! Essa declaração NÃO DEVE ser transferida \n"
                             "nessas condições. Ela está com PROBLEMAS de CAIXA.\n"
                             "            Continua assim mesmo ?            ")) != 'S')
            return false;
    }
    if (!is_blank(d.reg.RECIBOATU)) {
        if (op.ask_yes_no(cp("ATENÇÃO! Essa declaração já\xC2\xA0 foi entregue na receita.  \n"
                             "Se transferir novamente pode alterar dados já transmitidos\n"
                             "             Continua assim mesmo ?                ")) != 'S')
            return false;
    }
    session.NROGAN = 0;
    if (!GERAR(d, s, session)) {
        op.error(cp("Os dados não foram transferidos para o programa da receita!"));
        op.status("");
        return false;
    }
    const std::string cpf = trim(d.reg.CPF);
    if (!DISQUETE(op, s, cpf)) {
        op.error(cp("A declaração NÃO foi transferida para o programa da receita!"));
        op.status("");
        return false;
    }
    const std::string elapsed = elapsed_text(seconds_since_midnight() - started);
    if (s.OPCAO_1 == 64 || s.OPCAO_1 == 65) {
        op.status("\a");
        op.status(cp("Declaração de ") + trim(d.reg.NOMECONTR) + " foi transferida e " + STR(session.NROGAN, 2) + " GCap");
    } else {
        std::string text = cp("A declaração foi transferida para o programa da receita!");
        if (session.NROGAN > 0) text += "\nTransferidos " + STR(session.NROGAN, 2) + " Ganho(s) de Capital";
        op.message(text + "\nem " + elapsed);
    }
    // Sent: the client's register dates the delivery and, when configured, takes the status.
    const Date today = clock().now().date;
    const bool status = s.ENV_STAT == 1;
    const double new_status = s.OPC_TRAN;
    if (update_client_register(d, [&](store::Table& t) {
            t.put("DENTREGA", Value(today));
            if (status) t.put("ESTATUS", Value(new_status));
        })) {
        d.reg.DENTREGA = today;
        if (status) d.reg.ESTATUS = new_status;
    }
    op.status("");
    return true;
}

bool PREPARA(Declaration& d, const ExportSettings& s) {
    ExportSession session;
    return PREPARA(d, s, session);
}

}  // namespace tarvo::exporter
