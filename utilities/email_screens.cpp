#include "utilities/email_screens.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <random>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/files.h"
#include "core/ids.h"
#include "core/picture.h"
#include "core/text.h"
#include "entry/browse.h"
#include "entry/pick_list.h"
#include "store/open_table.h"
#include "store/table.h"
#include "ui/dialog.h"
#include "ui/get.h"
#include "ui/keys.h"
#include "ui/prompts.h"
#include "ui/read.h"
#include "ui/statusbar.h"
#include "ui/ui.h"
#include "utilities/boleto.h"
#include "utilities/office_pages.h"

namespace tarvo::utilities {

namespace {

constexpr int kRegister = 9;
constexpr const char* kCpfPicture = "@R 999.999.999-99";

// A password typed without showing it: one "*" a character. False on Esc.
bool read_secret(Ui& ui, const std::string& title, const std::string& prompt, std::string& value) {
    constexpr int kShown = 30;
    const int width = std::max(int(title.size()) + 4, int(prompt.size()) + kShown + 3);
    const int top = 10, left = (80 - width) / 2;
    LDialog& dlg = LDLGSHOW(ui, top - 1, left - 1, top + 3, left + width, title);
    std::string typed = value;
    bool done = false;
    for (;;) {
        ui.screen.write(top + 1, left + 1, prompt, 0x70);
        ui.screen.write(top + 1, left + 1 + int(prompt.size()),
                        pad_right(std::string(std::min<std::size_t>(typed.size(), kShown), '*'), kShown), 0x1F);
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Raw);
        if (key == keys::kEsc) break;
        if (key == keys::kEnter) {
            done = true;
            break;
        }
        if (key == keys::kBackspace || key == keys::kDel) {
            if (!typed.empty()) typed.pop_back();
        } else if (key == keys::ctrl_letter('Y')) {
            typed.clear();
        } else if (key >= 32 && key <= 255) {
            typed += char(key);
        }
    }
    close_dialog(ui, dlg);
    if (done) value = typed;
    return done;
}

bool is_yes_or_no(const Value& v) {
    const std::string s = trim(v.text());
    return s == "S" || s == "N";
}

// The local time zone's offset east of UTC, in minutes, now.
int utc_offset_minutes() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return int(local.tm_gmtoff / 60);
}

std::string unique_token() {
    std::random_device rd;
    std::mt19937_64 gen((std::uint64_t(rd()) << 32) ^ rd());
    char buf[40];
    const DateTime now = clock().now();
    const auto stamp = static_cast<unsigned long long>(now.date.day_number()) * 86400ULL + unsigned(now.seconds);
    std::snprintf(buf, sizeof buf, "%llx%016llx", stamp, static_cast<unsigned long long>(gen()));
    return buf;
}

// The client's register record in the data folder of `where`, made current in area 9.
bool register_current(store::Access& where, const std::string& cpf) {
    if (!where.is_open({kRegister, store::Role::Table}) && !where.ABERTURA(kRegister)) return false;
    store::Table& t = where.area(kRegister);
    t.set_order(1);
    return t.seek(Value(cpf));
}

// The letter chosen by the operator, merged with the client's data: appended to `body`.
// False when the sending must stop (told, or cancelled).
bool add_letter(Ui* ui, Operator& op, store::Access& access, const SmtpServer& server, const EmailSession& s,
                const EmailContext& ctx, std::string& body) {
    const std::string cpf = trim(s.draft.CPFEMAIL);
    const Payer where = cpf.empty() ? Payer{} : find_payer(access, op, cpf, ctx.other_folders);
    if (!where.found) {
        op.error(cp("O contribuinte não foi localizado em nenhum das pastas \nregistradas. Confira o CPF ou as pastas digitadas.   "));
        return false;
    }
    store::Access other(op);
    other.settings = access.settings;
    other.settings.data_folder = where.folder;
    store::Access& reg_access = where.folder == access.settings.data_folder ? access : other;
    // The register as the program had it: closed again, or back on its order and record.
    const bool had_register = reg_access.is_open({kRegister, store::Role::Table});
    struct Restore {
        store::Access& a;
        bool had;
        std::size_t order;
        std::uint32_t recno;
        ~Restore() {
            if (!had) {
                a.close(kRegister);
                return;
            }
            store::Table& t = a.area(kRegister);
            t.set_order(order);
            t.go_to(recno);
        }
    } restore{reg_access, had_register, had_register ? reg_access.area(kRegister).order() : 0,
              had_register ? reg_access.area(kRegister).recno() : 0};
    if (!register_current(reg_access, cpf)) {
        op.error(cp("O contribuinte não foi localizado em nenhum das pastas \nregistradas. Confira o CPF ou as pastas digitadas.   "));
        return false;
    }
    PrintSelection selection;
    selection.QUEIMP = 8;
    reports::PrintRun run(reg_access, selection, ctx.print, ui);
    // The scratch print file "cCorpo": the merged letter goes to the body, not to paper.
    std::string scratch;
    run.file.to_memory(&scratch);
    std::string name = ctx.letter_name;
    Letter letter;
    if (!PEGA_CARTA(run, ctx.letters_folder, name, letter)) return false;
    store::Table& reg = reg_access.area(kRegister);
    const auto values = merge_values([&reg](std::string_view f) { return reg.get(f); }, ctx.merge);
    if (letter_reveals_access_codes(letter.text, values)) {
        if (!server.encrypted()) {
            op.error(cp("A carta traz o código e a senha de acesso do e-CAC do contribuinte.\n"
                        "Ela só é enviada por conexão segura (TLS): configure o servidor SMTP."));
            return false;
        }
        if (op.ask_yes_no(cp("A carta traz o código e a senha de acesso do e-CAC do contribuinte.\n"
                             "Envia assim mesmo?"),
                          'N') != 'S')
            return false;
    }
    const Letter merged = IMPR_MAIL(run, run.page, letter, ctx.merge);
    (void)run.file.close();
    body += merged.text;
    if (!body.empty() && body.back() != '\n') body += "\r\n";
    return true;
}

}  // namespace

std::string AJUDA_EMAIL(int field) {
    switch (field) {
        case 1: return "Ex.: smtp.gmail.com:465 (SSL) ou smtp.seuprovedor.com.br (porta 587, STARTTLS)";
        case 2: return "Normalmente o nome antes do @ no email";
        case 3: return cp("Informe o email de quem vai enviar. Não precisa ser a mesma do usuário");
        case 4: return cp("Ao memorizar a senha ela não será pedida a cada email enviado");
        default: return {};
    }
}

void CONF_EMAIL(Ui& ui, Operator& op, store::Access& access, EmailSession& session, const EmailContext& ctx) {
    PasswordKeeper* keeper = ctx.passwords;
    EmailAccount a = read_email_account(access, op, [keeper](const EmailAccount& acc, const std::string& old) {
        return keeper && keeper->save(acc.SER_SMTP, acc.NOM_USUA, cp850_to_utf8(old));
    });
    Value server(pad_right(a.SER_SMTP, 47)), user(pad_right(a.NOM_USUA, 40)), sender(pad_right(a.EMA_USUA, 40)),
        memorise(a.MEMORIZ);
    for (;;) {
        std::vector<EntryField> fields = {{"Servidor SMTP        ", &server, "@S40", AJUDA_EMAIL(1), {}},
                                           {cp("Nome do usuário      "), &user, "@S40", AJUDA_EMAIL(2), {}},
                                           {"Email do remetente   ", &sender, "@S40", AJUDA_EMAIL(3), {}},
                                           {"Memoriza a senha? S/N", &memorise, "@!", AJUDA_EMAIL(4), {}}};
        if (!entry_dialog(ui, "Configura o Email", fields, EntryValues::InPlace)) return;
        std::string why;
        if (!is_yes_or_no(memorise)) {
            op.error("Responda S ou N em Memoriza a senha");
            continue;
        }
        if (!trim(server.text()).empty() && !parse_smtp_server(server.text(), &why)) {
            op.error(cp("Servidor SMTP inválido: ") + why);
            continue;
        }
        if (!trim(sender.text()).empty() && !valid_address(header_value(sender.text()), &why)) {
            op.error(cp("Email do remetente inválido: ") + why);
            continue;
        }
        a.SER_SMTP = header_value(server.text());
        a.NOM_USUA = header_value(user.text());
        a.EMA_USUA = header_value(sender.text());
        a.MEMORIZ = trim(memorise.text());
        std::string password = session.password;
        if (a.MEMORIZ == "S" && keeper)
            if (auto kept = keeper->load(a.SER_SMTP, a.NOM_USUA)) password = utf8_to_cp850(*kept).text;
        if (!read_secret(ui, "Senha email", "Informe a senha: ", password)) continue;
        if (op.ask_yes_no("Confirma os dados ?", 'N') != 'S') continue;
        if (!write_email_account(access, op, a)) return;
        session.password = password;
        if (keeper) {
            const bool kept = a.MEMORIZ == "S" ? keeper->save(a.SER_SMTP, a.NOM_USUA, cp850_to_utf8(password))
                                               : keeper->forget(a.SER_SMTP, a.NOM_USUA);
            if (!kept) op.error(cp("A senha não pôde ser memorizada: ") + utf8_to_cp850(keeper->error()).text);
        }
        return;
    }
}

void PREP_EMAIL(Ui& ui, Operator& op, store::Access& access, EmailSession& session, const EmailContext& ctx) {
    EmailDraft& d = session.draft;
    for (;;) {
        Value cpf(pad_right(d.CPFEMAIL, 11)), to(pad_right(d.CEMAIL_ENV, kEmailWidth)),
            subject(pad_right(d.CASSUNTO, kSubjectWidth)), attachment(pad_right(d.CANEXO, kAttachmentWidth)),
            pending(d.CENVPEND.empty() ? std::string("N") : d.CENVPEND), letter(d.CEDITEXT.empty() ? std::string("N") : d.CEDITEXT);
        std::vector<EntryField> fields = {
            {"CPF do contribuinte  ", &cpf, kCpfPicture, "F1 mostra os contribuintes", {}},
            {"Enviar para          ", &to, "@S40", {}, {}},
            {"Assunto              ", &subject, "@S40", {}, {}},
            {"Arquivo anexo        ", &attachment, "@S28", "Caminho completo do arquivo a anexar", {}},
            {cp("Envia as pendências? "), &pending, "@!", "S ou N", {}},
            {"Inclui uma carta?    ", &letter, "@!", "S ou N", {}}};
        // Leaving a CPF typed anew: the client looked up, its e-mail proposed.
        std::string looked_up = d.CPFEMAIL;
        fields[0].valid = [&](Get& g) {
            const std::string typed = only_digits(g.var.get().text());
            if (typed.empty() || typed == looked_up) return true;
            if (!VAL_CPF(op, typed, true)) return false;
            const Payer p = find_payer(access, op, typed, ctx.other_folders);
            if (!p.found) {
                op.error(cp("O contribuinte não foi localizado em nenhum das pastas \nregistradas. Confira o CPF ou as pastas digitadas.   "));
                return false;
            }
            if (!trim(p.EMAIL).empty()) to = Value(pad_right(p.EMAIL, kEmailWidth));
            op.status(trim(p.NOMECONTR));
            looked_up = typed;
            return true;
        };
        // F1: the register's clients; the one chosen is typed into the CPF.
        ui.input.push_key(keys::kF1, [&ui, &access](int) {
            store::OpenTable reg(access, kRegister);
            if (!reg) return;
            store::Table& t = *reg.get();
            PickList list;
            list.title = "Contribuintes";
            list.columns = {browse_column("Nome do Contribuinte", "NOMECONTR", "@S40", 40),
                            browse_column("CPF", "CPF", kCpfPicture, 14)};
            list.start_at_top = true;
            t.set_order(2);
            const bool taken = HBROWSE(ui, access, t, list);
            const std::string chosen = trim(t.get("CPF").text());
            t.set_order(1);
            if (!taken || chosen.empty()) return;
            std::vector<int> typed{keys::kHome, keys::ctrl_letter('Y')};
            for (char ch : chosen) typed.push_back(static_cast<unsigned char>(ch));
            ui.input.push_front(typed);
        });
        const bool typed = entry_dialog(ui, "Prepara o Email", fields, EntryValues::InPlace);
        ui.input.pop_key(keys::kF1);
        if (!typed) return;
        d.CPFEMAIL = only_digits(cpf.text());
        d.CEMAIL_ENV = header_value(to.text());
        d.CASSUNTO = header_value(subject.text());
        d.CANEXO = trim(attachment.text());
        d.CENVPEND = trim(pending.text()) == "S" ? "S" : "N";
        d.CEDITEXT = trim(letter.text()) == "S" ? "S" : "N";
        const char answer = op.ask_yes_no_cancel("Confirma os dados ?", 'I');
        if (answer == 'I') return;
        if (answer == 'N') continue;
        if (op.ask_yes_no("Envia agora o Email?", 'N') == 'S') (void)MANDA_EMAIL(&ui, op, access, session, ctx);
        if (op.ask_yes_no("Envia Email para outro contribuinte?", 'N') != 'S') return;
        d = EmailDraft{};
    }
}

bool MANDA_EMAIL(Ui* ui, Operator& op, store::Access& access, EmailSession& s, const EmailContext& ctx) {
    PasswordKeeper* keeper = ctx.passwords;
    const EmailAccount a = read_email_account(access, op, [keeper](const EmailAccount& acc, const std::string& old) {
        return keeper && keeper->save(acc.SER_SMTP, acc.NOM_USUA, cp850_to_utf8(old));
    });
    EmailDraft& d = s.draft;
    if (trim(a.NOM_USUA).empty()) {
        op.error(cp("Falta configurar o nome do usuário do email"));
        return false;
    }
    if (trim(a.SER_SMTP).empty()) {
        op.error("Falta configurar o servidor SMTP do email");
        return false;
    }
    std::string why;
    const std::optional<SmtpServer> server = parse_smtp_server(a.SER_SMTP, &why);
    if (!server) {
        op.error(cp("Servidor SMTP inválido: ") + why);
        return false;
    }
    const std::string to = header_value(d.CEMAIL_ENV);
    if (to.empty()) {
        op.error(cp("Preencha antes o endereço para enviar"));
        return false;
    }
    if (!valid_address(to, &why)) {
        op.error(cp("Endereço para enviar inválido: ") + to + "\n" + why);
        return false;
    }
    const std::string from = header_value(a.EMA_USUA);
    if (!valid_address(from, &why)) {
        op.error(cp("Email do remetente inválido na configuração: ") + from + "\n" + why);
        return false;
    }
    if (trim(d.CASSUNTO).empty() && op.ask_yes_no("Vai enviar um texto sem o assunto?", 'N') != 'S') return false;

    std::string body;
    const std::string cpf = trim(d.CPFEMAIL);
    if (d.CENVPEND == "S" && !pending_notes(access, cpf, body)) {
        op.error("CPF " + transform(Value(pad_right(cpf, 11)), kCpfPicture) + cp(" não encontrado!\n") +
                 cp("Para enviar as pendências ele deve estar na pasta atual"));
        return false;
    }
    if (d.CEDITEXT == "S" && !add_letter(ui, op, access, *server, s, ctx, body)) return false;
    std::string attachment, attachment_name;
    const std::string path = trim(d.CANEXO);
    if (!path.empty()) {
        const std::string fs_path = cp850_to_utf8(path);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(fs_path, ec)) {
            op.error("Arquivo " + path + cp(" não encontrado"));
            return false;
        }
        const auto size = std::filesystem::file_size(fs_path, ec);
        if (!ec && size > kMaxAttachment) {
            op.error("Arquivo " + path + cp(" é grande demais para o email (mais de 20 MB)"));
            return false;
        }
        if (ec || !read_file_bytes(fs_path, attachment)) {
            op.error("Arquivo " + path + cp(" não pôde ser lido"));
            return false;
        }
        attachment_name = std::filesystem::path(fs_path).filename().string();
        if (body.empty()) body = "Veja arquivo anexado";
    }
    if (body.empty() && op.ask_yes_no("Email sem texto?", 'N') != 'S') return false;
    d.CCORPO = body;

    bool kept = false;
    if (s.password.empty() && a.MEMORIZ == "S" && keeper)
        if (auto stored = keeper->load(a.SER_SMTP, a.NOM_USUA)) {
            s.password = utf8_to_cp850(*stored).text;
            kept = true;
        }
    if (s.password.empty()) {
        std::string typed;
        if (!ui) {
            op.error("Falta a senha do email");
            return false;
        }
        if (!read_secret(*ui, "Senha email", "Informe a senha: ", typed) || typed.empty()) return false;
        s.password = typed;
    }

    MailMessage m;
    m.from = from;
    m.to = to;
    m.subject = cp850_to_utf8(d.CASSUNTO);
    m.body = body_utf8(body);
    m.attachment_name = attachment_name;
    m.attachment = std::move(attachment);
    const DateTime now = clock().now();
    m.date = rfc5322_date(now.date, now.seconds, utc_offset_minutes());
    const std::string token = unique_token();
    m.message_id = message_id(token, from);
    m.boundary = mail_boundary(token);
    op.status("Enviando o email para " + to + " ...");
    const SmtpResult r = smtp_send(*server, cp850_to_utf8(a.NOM_USUA), cp850_to_utf8(s.password), from, to,
                                   build_message(m), ctx.limits);
    op.status("");
    if (!r.ok) {
        // A refused password is asked again next time (a memorised one stays until changed).
        if (!kept && r.server_reply.rfind("535", 0) == 0) s.password.clear();
        op.error("Error: " + utf8_to_cp850(r.reason()).text);
        return false;
    }
    op.message("Email enviado");
    return true;
}

void GERA_EMAIL(Ui& ui, Operator& op, store::Access& access, int option, EmailSession& session, const EmailContext& ctx) {
    switch (option) {
        case 1: CONF_EMAIL(ui, op, access, session, ctx); break;
        case 2: PREP_EMAIL(ui, op, access, session, ctx); break;
        case 3: (void)MANDA_EMAIL(&ui, op, access, session, ctx); break;
        default: break;
    }
}

}  // namespace tarvo::utilities
