// E-mail to clients sent to a local SMTP server (aiosmtpd, started as a child on 127.0.0.1
// with a free port and AUTH required): the message arrives with its body (the client's
// notes and a merged letter), its attachment, Date, Message-ID and encoded Subject, as
// Python's own e-mail package reads it; a wrong password shows the server's reason; a
// missing attachment and a letter with the client's e-CAC codes over a plain connection stop
// before any connection is made.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "core/cp850.h"
#include "tests/utilities/utilities_fixture.h"
#include "utilities/email_screens.h"

extern char** environ;

namespace tarvo::utilities::test {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

bool aiosmtpd_installed() { return std::system("/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null") == 0; }

// The sink: a child process, its folder, its port.
class SmtpSink {
public:
    SmtpSink(fs::path folder, const std::string& user, const std::string& password) : folder_(std::move(folder)) {
        fs::create_directories(folder_);
        const char* source = std::getenv("TARVO_SOURCE_DIR");
        const std::string script = std::string(source ? source : ".") + "/tests/utilities/smtp_sink.py";
        std::vector<std::string> args = {"/usr/bin/python3", script, folder_.string(), user, password};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, (folder_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 200 && pid_ > 0 && !fs::exists(folder_ / "port"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (fs::exists(folder_ / "port")) port_ = std::stoi(read_text(folder_ / "port"));
    }
    ~SmtpSink() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    int port() const { return port_; }
    std::string log() const { return read_text(folder_ / "stderr"); }
    int connections() const {
        const std::string text = read_text(folder_ / "connections");
        return int(std::count(text.begin(), text.end(), '\n'));
    }
    // The summary of the last message received, key -> value.
    std::map<std::string, std::string> summary() const {
        std::map<std::string, std::string> out;
        std::ifstream in(folder_ / "summary.txt");
        for (std::string line; std::getline(in, line);) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos) out[line.substr(0, eq)] = unescape(line.substr(eq + 1));
        }
        return out;
    }
    std::string attachment() const { return read_text(folder_ / "attachment.bin"); }
    std::string raw() const { return read_text(folder_ / "message.eml"); }

private:
    fs::path folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

class EmailSendTest : public UtilitiesTest {
protected:
    void SetUp() override {
        UtilitiesTest::SetUp();
        if (!aiosmtpd_installed()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
        sink = std::make_unique<SmtpSink>(root / "sink", "escritorio", "segredo certo");
        ASSERT_GT(sink->port(), 0) << sink->log();
        set_define(access.settings, {{"SER_SMTP", Value("127.0.0.1:" + std::to_string(sink->port()))}, {"NOM_USUA", Value("escritorio")},
                 {"EMA_USUA", Value("escritorio@exemplo.com.br")}, {"MEMORIZ", Value("N")}});
        add(9, {{"CPF", Value("11144477735")}, {"NOMECONTR", Value(cp("JOÃO DA SILVA"))},
                {"EMAIL", Value("joao@exemplo.com.br")}, {"SENACESSO", Value("S3NH4")}, {"CODACESSO", Value("123456789012")}});
        add(11, {{"CPF", Value("11144477735")}, {"CODERR", Value(0.0)}, {"NOTAS", Value(cp("Trazer o informe do banco"))}});
        std::ofstream(fs::path(access.settings.install_folder) / "AVISO.TXT", std::ios::binary)
            << cp("Prezado «Nome»,\r\nsegue o recibo.\r\n");
        std::ofstream(fs::path(access.settings.install_folder) / "ACESSO.TXT", std::ios::binary)
            << cp("Sua senha do e-CAC: «Senha»\r\n");
        attachment_path = root / "recibo 2021.pdf";
        for (int i = 0; i < 3000; ++i) attachment_bytes += char(i * 31 % 256);
        std::ofstream(attachment_path, std::ios::binary) << attachment_bytes;

        ctx.letters_folder = access.settings.install_folder;
        ctx.print.work_folder = access.settings.work_folder;
        ctx.print.install_folder = access.settings.install_folder;
        ctx.limits.connect = std::chrono::seconds(5);
        ctx.limits.total = std::chrono::seconds(20);
        session.password = "segredo certo";
        EmailDraft& d = session.draft;
        d.CPFEMAIL = "11144477735";
        d.CEMAIL_ENV = "joao@exemplo.com.br";
        d.CASSUNTO = cp("Declaração 2021: pendências");
        d.CANEXO = attachment_path.string();
        d.CENVPEND = "S";
        d.CEDITEXT = "S";
        ctx.letter_name = "aviso";
    }
    void TearDown() override {
        sink.reset();
        UtilitiesTest::TearDown();
    }
    bool saw_error(const std::string& utf8) const {
        for (const std::string& e : op.texts(ScriptedOperator::Kind::Error))
            if (cp850_to_utf8(e).find(utf8) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<SmtpSink> sink;
    fs::path attachment_path;
    std::string attachment_bytes;
    EmailSession session;
    EmailContext ctx;
};

TEST_F(EmailSendTest, TheServerReceivesTheMessageWithItsAttachment) {
    ASSERT_TRUE(MANDA_EMAIL(nullptr, op, access, session, ctx)) << ::testing::PrintToString(op.texts(ScriptedOperator::Kind::Error));
    EXPECT_TRUE(op.saw("Email enviado"));
    const auto s = sink->summary();
    ASSERT_FALSE(s.empty()) << sink->log();
    EXPECT_EQ(s.at("login"), "escritorio");
    EXPECT_EQ(s.at("mail_from"), "escritorio@exemplo.com.br");
    EXPECT_EQ(s.at("rcpt"), "joao@exemplo.com.br");
    EXPECT_EQ(s.at("subject"), "Declaração 2021: pendências");
    EXPECT_EQ(s.at("date_parsed"), "1") << s.at("date");
    EXPECT_NE(s.at("message_id").find("@exemplo.com.br>"), std::string::npos);
    EXPECT_EQ(s.at("content_type"), "multipart/mixed");
    EXPECT_EQ(s.at("parts"), "2");
    EXPECT_EQ(s.at("body_charset"), "utf-8");
    std::string body = s.at("body");
    body.erase(std::remove(body.begin(), body.end(), '\r'), body.end());
    EXPECT_EQ(body, "Trazer o informe do banco\nPrezado JOÃO DA SILVA,\nsegue o recibo.\n");
    EXPECT_EQ(s.at("attachment_name"), "recibo 2021.pdf");
    EXPECT_EQ(s.at("attachment_type"), "application/pdf");
    EXPECT_EQ(sink->attachment(), attachment_bytes);
    // The raw Subject travelled as encoded words.
    EXPECT_NE(sink->raw().find("Subject: =?UTF-8?B?"), std::string::npos);
    EXPECT_EQ(session.draft.CCORPO, cp("Trazer o informe do banco\r\nPrezado JOÃO DA SILVA,\r\nsegue o recibo.\r\n"));
}

TEST_F(EmailSendTest, AWrongPasswordShowsTheServersReason) {
    session.password = "errada";
    EXPECT_FALSE(MANDA_EMAIL(nullptr, op, access, session, ctx));
    EXPECT_TRUE(saw_error("Error: ")) << ::testing::PrintToString(op.texts(ScriptedOperator::Kind::Error));
    EXPECT_TRUE(saw_error("535 5.7.8 Authentication credentials invalid"))
        << ::testing::PrintToString(op.texts(ScriptedOperator::Kind::Error));
    EXPECT_TRUE(saw_error("Login denied")) << "libcurl's own text comes first";
    EXPECT_FALSE(op.saw("Email enviado"));
    EXPECT_TRUE(session.password.empty()) << "a refused password is asked again";
    EXPECT_EQ(sink->summary().size(), 0u);
}

TEST_F(EmailSendTest, NothingIsSentWhenAStepStopsIt) {
    struct Case {
        const char* what;
        std::function<void(EmailSession&, EmailContext&)> set;
        std::string error;  // UTF-8
    };
    const std::vector<Case> cases = {
        {"missing attachment", [](EmailSession& s, EmailContext&) { s.draft.CANEXO = "/nao/existe/recibo.pdf"; },
         "Arquivo /nao/existe/recibo.pdf não encontrado"},
        {"access codes over a plain connection", [](EmailSession&, EmailContext& c) { c.letter_name = "acesso"; },
         "Ela só é enviada por conexão segura (TLS)"},
        {"client without notes", [](EmailSession& s, EmailContext&) { s.draft.CPFEMAIL = "52998224725"; },
         "CPF 529.982.247-25 não encontrado!\nPara enviar as pendências ele deve estar na pasta atual"},
        {"letter not found", [](EmailSession&, EmailContext& c) { c.letter_name = "nenhuma"; }, "Carta não encontrada!"},
        {"recipient with a line end", [](EmailSession& s, EmailContext&) { s.draft.CEMAIL_ENV = "joao@exemplo.com.br\r\nBcc: x@y.com"; },
         "Endereço para enviar inválido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmailSession s = session;
        EmailContext cx = ctx;
        c.set(s, cx);
        ScriptedOperator quiet;
        store::Access a(quiet);
        a.settings = access.settings;
        EXPECT_FALSE(MANDA_EMAIL(nullptr, quiet, a, s, cx));
        bool seen = false;
        for (const std::string& e : quiet.texts(ScriptedOperator::Kind::Error))
            seen = seen || cp850_to_utf8(e).find(c.error) != std::string::npos;
        EXPECT_TRUE(seen) << ::testing::PrintToString(quiet.texts(ScriptedOperator::Kind::Error));
        a.close_all();
    }
    EXPECT_EQ(sink->connections(), 0) << "no connection was made";
}

TEST_F(EmailSendTest, AccessCodesGoOnlyEncryptedAndConfirmed) {
    // Over TLS from the start the operator is asked: No stops before any connection.
    set_define(access.settings, {{"SER_SMTP", Value("smtps://127.0.0.1:" + std::to_string(sink->port()))}});
    ctx.letter_name = "acesso";
    op.answer("N");
    EXPECT_FALSE(MANDA_EMAIL(nullptr, op, access, session, ctx));
    ASSERT_EQ(op.texts(ScriptedOperator::Kind::YesNo).size(), 1u);
    EXPECT_NE(cp850_to_utf8(op.texts(ScriptedOperator::Kind::YesNo)[0]).find("e-CAC"), std::string::npos);
    EXPECT_EQ(sink->connections(), 0);
    // Yes goes on to the server, which here speaks no TLS: the failure is told, nothing sent.
    op.answer("S");
    EXPECT_FALSE(MANDA_EMAIL(nullptr, op, access, session, ctx));
    EXPECT_TRUE(saw_error("Error: "));
    EXPECT_EQ(sink->summary().size(), 0u);
}

}  // namespace
}  // namespace tarvo::utilities::test
