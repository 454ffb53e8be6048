// E-mail to clients: the Internet message built (MIME structure, base64 round trips, the
// Subject's encoded words, Date and Message-ID), header values that cannot carry a header of
// their own, addresses, the server setting, the operator's password kept in a file of their
// own, and what the tables give: the pending notes, the account without its old password.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/cp850.h"
#include "tests/utilities/utilities_fixture.h"
#include "utilities/email.h"
#include "utilities/email_password.h"
#include "utilities/letters.h"
#include "utilities/smtp.h"

namespace tarvo::utilities::test {
namespace {

namespace fs = std::filesystem;

std::string base64_decode(std::string_view text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=' || c == '\r' || c == '\n') continue;
        const std::size_t v = alphabet.find(c);
        if (v == std::string::npos) {
            ADD_FAILURE() << "not base64: " << int(c);
            return out;
        }
        buffer = buffer << 6 | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char(buffer >> bits & 0xFF);
        }
    }
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// The header lines of a message (up to the first empty line), continuation lines joined.
std::vector<std::string> headers_of(const std::string& message) {
    std::vector<std::string> out;
    for (const std::string& l : lines_of(message)) {
        if (l.empty()) break;
        if ((l[0] == ' ' || l[0] == '\t') && !out.empty()) out.back() += l;
        else out.push_back(l);
    }
    return out;
}

std::string header(const std::string& message, const std::string& name) {
    for (const std::string& h : headers_of(message))
        if (h.rfind(name + ": ", 0) == 0) return h.substr(name.size() + 2);
    return {};
}

// The parts between the boundaries: each its headers and its (joined) body lines.
struct Part {
    std::vector<std::string> headers;
    std::string body;
};
std::vector<Part> parts_of(const std::string& message, const std::string& boundary) {
    std::vector<Part> out;
    bool in_part = false, in_body = false, closed = false;
    for (const std::string& l : lines_of(message)) {
        if (l == "--" + boundary) {
            out.emplace_back();
            in_part = true;
            in_body = false;
            continue;
        }
        if (l == "--" + boundary + "--") {
            closed = true;
            break;
        }
        if (!in_part) continue;
        if (!in_body) {
            if (l.empty()) in_body = true;
            else out.back().headers.push_back(l);
        } else {
            out.back().body += l + "\r\n";
        }
    }
    EXPECT_TRUE(closed) << "no closing boundary";
    return out;
}

MailMessage sample() {
    MailMessage m;
    m.from = "escritorio@exemplo.com.br";
    m.to = "cliente@exemplo.com.br";
    m.subject = "Declaração 2021";
    m.body = "Prezado cliente,\nfaltam os informes.\r\nAté logo";
    m.attachment_name = "recibo.pdf";
    for (int i = 0; i < 1000; ++i) m.attachment += char(i * 7 % 256);
    m.date = rfc5322_date(Date::from_dmy(9, 3, 2021), 14 * 3600 + 5 * 60 + 9, -180);
    m.message_id = message_id("abc123", m.from);
    m.boundary = mail_boundary("abc123");
    return m;
}

TEST(EmailMessage, MultipartWithATextPartAndABase64Attachment) {
    const MailMessage m = sample();
    const std::string msg = build_message(m);
    // Every line ends with CR LF and stays well within the 998 characters allowed.
    for (std::size_t i = 0; i < msg.size(); ++i) {
        if (msg[i] == '\n') {
            ASSERT_TRUE(i > 0 && msg[i - 1] == '\r') << "bare LF at " << i;
        }
    }
    for (const std::string& l : lines_of(msg)) EXPECT_LE(l.size(), 78u) << l;
    EXPECT_EQ(msg.substr(msg.size() - 2), "\r\n");

    EXPECT_EQ(header(msg, "Date"), "Tue, 09 Mar 2021 14:05:09 -0300");
    EXPECT_EQ(header(msg, "Message-ID"), "<abc123@exemplo.com.br>");
    EXPECT_EQ(header(msg, "From"), "escritorio@exemplo.com.br");
    EXPECT_EQ(header(msg, "To"), "cliente@exemplo.com.br");
    EXPECT_EQ(header(msg, "MIME-Version"), "1.0");
    const std::string boundary = mail_boundary("abc123");
    EXPECT_EQ(header(msg, "Content-Type"), "multipart/mixed; boundary=\"" + boundary + "\"");

    const std::vector<Part> parts = parts_of(msg, boundary);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].headers, (std::vector<std::string>{"Content-Type: text/plain; charset=UTF-8",
                                                           "Content-Transfer-Encoding: base64"}));
    EXPECT_EQ(base64_decode(parts[0].body), "Prezado cliente,\r\nfaltam os informes.\r\nAté logo");
    EXPECT_EQ(parts[1].headers, (std::vector<std::string>{"Content-Type: application/pdf; name=\"recibo.pdf\"",
                                                           "Content-Disposition: attachment; filename=\"recibo.pdf\"",
                                                           "Content-Transfer-Encoding: base64"}));
    EXPECT_EQ(base64_decode(parts[1].body), m.attachment);
}

TEST(EmailMessage, WithoutAttachmentOnlyTheTextPart) {
    MailMessage m = sample();
    m.attachment_name.clear();
    const std::vector<Part> parts = parts_of(build_message(m), m.boundary);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(base64_decode(parts[0].body), "Prezado cliente,\r\nfaltam os informes.\r\nAté logo");
}

TEST(EmailMessage, Base64RoundTripsEveryLength) {
    std::string bytes;
    for (int n = 0; n < 200; ++n) {
        EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes) << n;
        bytes += char(255 - n);
    }
    EXPECT_EQ(base64_encode("Ma"), "TWE=");
    EXPECT_EQ(base64_encode("M"), "TQ==");
    EXPECT_EQ(base64_encode(std::string(57, 'x')).find("\r\n"), std::string::npos);  // 76 characters: one line
    EXPECT_EQ(base64_encode(std::string(58, 'x')).find("\r\n"), 76u);
}

TEST(EmailMessage, NonAsciiAttachmentNameGivesAnRfc2231Parameter) {
    MailMessage m = sample();
    m.attachment_name = "/home/escritorio/Pendências João.pdf";
    const std::vector<Part> parts = parts_of(build_message(m), m.boundary);
    ASSERT_EQ(parts.size(), 2u);
    std::string all;
    for (const std::string& h : parts[1].headers) all += h + "\n";
    EXPECT_NE(all.find("filename=\"Pendencias Joao.pdf\""), std::string::npos) << all;
    EXPECT_NE(all.find("filename*=UTF-8''Pend%C3%AAncias%20Jo%C3%A3o.pdf"), std::string::npos) << all;
    EXPECT_EQ(all.find("/home"), std::string::npos) << "the folders stay private";
}

TEST(EmailMessage, SubjectPlainOrInEncodedWords) {
    struct Case {
        std::string subject;
        bool encoded;
    };
    const std::vector<Case> cases = {
        {"Declaracao 2021", false},
        {"Declaração 2021", true},
        {"Pendências da declaração de João Antônio: informes, recibos médicos, ações", true},
        {std::string(60, 'a') + "é", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        const std::string value = encode_subject(c.subject);
        if (!c.encoded) {
            EXPECT_EQ(value, c.subject);
            continue;
        }
        // Encoded words of at most 75 characters, one a line after the first, each whole
        // characters of UTF-8: decoded and joined they give the subject back.
        std::string joined;
        std::size_t pos = 0;
        for (const std::string& line : lines_of(value)) {
            std::string word = line;
            if (pos++ > 0) {
                ASSERT_EQ(word.substr(0, 1), " ");
                word = word.substr(1);
            }
            ASSERT_LE(word.size(), 75u);
            ASSERT_EQ(word.substr(0, 10), "=?UTF-8?B?");
            ASSERT_EQ(word.substr(word.size() - 2), "?=");
            const std::string text = base64_decode(word.substr(10, word.size() - 12));
            EXPECT_TRUE(utf8_to_cp850(text).ok) << "a character split between words";
            joined += text;
        }
        EXPECT_EQ(joined, c.subject);
    }
}

TEST(EmailMessage, Rfc5322Dates) {
    struct Case {
        Date date;
        int seconds, offset;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Date::from_dmy(9, 3, 2021), 14 * 3600 + 5 * 60 + 9, -180, "Tue, 09 Mar 2021 14:05:09 -0300"},
        {Date::from_dmy(1, 1, 2021), 0, 0, "Fri, 01 Jan 2021 00:00:00 +0000"},
        {Date::from_dmy(29, 2, 2020), 86399, 330, "Sat, 29 Feb 2020 23:59:59 +0530"},
        {Date::from_dmy(31, 12, 2023), 3600, -120, "Sun, 31 Dec 2023 01:00:00 -0200"},
    };
    for (const Case& c : cases) EXPECT_EQ(rfc5322_date(c.date, c.seconds, c.offset), c.expected);
}

TEST(EmailMessage, HeaderValuesCannotAddHeaders) {
    // Each case puts line ends into one value; the message keeps its seven header lines and
    // none of them is the one smuggled in.
    struct Case {
        const char* what;
        std::function<void(MailMessage&)> set;
    };
    const std::vector<Case> cases = {
        {"subject CR LF", [](MailMessage& m) { m.subject = "Oi\r\nBcc: intruso@exemplo.com"; }},
        {"subject LF", [](MailMessage& m) { m.subject = "Oi\nBcc: intruso@exemplo.com"; }},
        {"subject CR", [](MailMessage& m) { m.subject = "Oi\rBcc: intruso@exemplo.com"; }},
        {"accented subject", [](MailMessage& m) { m.subject = "Ação\r\nBcc: intruso@exemplo.com"; }},
        {"recipient", [](MailMessage& m) { m.to = "cliente@exemplo.com.br\r\nBcc: intruso@exemplo.com"; }},
        {"sender", [](MailMessage& m) { m.from = "escritorio@exemplo.com.br\nBcc: intruso@exemplo.com"; }},
        {"message id", [](MailMessage& m) { m.message_id = "<a@b>\r\nBcc: intruso@exemplo.com"; }},
        {"date", [](MailMessage& m) { m.date += "\r\nBcc: intruso@exemplo.com"; }},
        {"attachment name", [](MailMessage& m) { m.attachment_name = "a.pdf\r\nBcc: intruso@exemplo.com"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MailMessage m = sample();
        c.set(m);
        const std::string msg = build_message(m);
        EXPECT_EQ(headers_of(msg).size(), 7u);
        for (const std::string& l : lines_of(msg)) EXPECT_NE(l.rfind("Bcc:", 0), 0u) << l;
        const std::vector<Part> parts = parts_of(msg, m.boundary);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[1].headers.size(), 3u);
    }
    EXPECT_EQ(header_value("  a\r\nb\tc\x01 "), "ab c");
}

TEST(EmailAddress, Validation) {
    struct Case {
        const char* address;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"cliente@exemplo.com.br", true},
        {"joao.silva+irpf@mail.exemplo.com", true},
        {"a_b-c@x-y.com", true},
        {"cliente@localhost", true},
        {"", false},
        {"cliente", false},
        {"cliente@", false},
        {"@exemplo.com", false},
        {"a@b@c.com", false},
        {"cliente@exemplo..com", false},
        {".cliente@exemplo.com", false},
        {"cli..ente@exemplo.com", false},
        {"cliente@-exemplo.com", false},
        {"cli ente@exemplo.com", false},
        {"cliente@exemplo.com\r\nBcc: x@y.com", false},
        {"joão@exemplo.com", false},
        {"cliente@exemplo.com; outro@exemplo.com", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(valid_address(c.address, &why), c.valid) << c.address;
        EXPECT_EQ(why.empty(), c.valid) << c.address;
    }
}

TEST(SmtpServerSetting, HostPortOrUrl) {
    struct Case {
        const char* setting;
        bool ok;
        std::string url;
        bool local = false;
    };
    const std::vector<Case> cases = {
        {"smtp.exemplo.com.br", true, "smtp://smtp.exemplo.com.br:587"},
        {" smtp.exemplo.com.br:587 ", true, "smtp://smtp.exemplo.com.br:587"},
        {"smtp.gmail.com:465", true, "smtps://smtp.gmail.com:465"},
        {"SMTPS://mail.exemplo.com", true, "smtps://mail.exemplo.com:465"},
        {"smtps://mail.exemplo.com:2465", true, "smtps://mail.exemplo.com:2465"},
        {"smtp://mail.exemplo.com:465", true, "smtp://mail.exemplo.com:465"},
        {"smtp://mail.exemplo.com:2525/", true, "smtp://mail.exemplo.com:2525"},
        {"localhost:2525", true, "smtp://localhost:2525", true},
        {"127.0.0.1", true, "smtp://127.0.0.1:587", true},
        {"[::1]:25", true, "smtp://[::1]:25", true},
        {"", false, ""},
        {"smtp://", false, ""},
        {"mail exemplo.com", false, ""},
        {"mail.exemplo.com:99999", false, ""},
        {"mail.exemplo.com:abc", false, ""},
        {"mail.exemplo.com:0", false, ""},
        {"mail.exemplo.com/caminho", false, ""},
        {"[::1", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        std::string why;
        const auto s = parse_smtp_server(c.setting, &why);
        ASSERT_EQ(s.has_value(), c.ok) << why;
        if (!s) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(s->url, c.url);
        EXPECT_EQ(s->local, c.local);
        // Only a server on this machine is reached without encryption.
        EXPECT_EQ(s->encrypted(), !c.local || s->implicit_tls);
    }
}

class PasswordKeeperTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) / ("pwk_" + std::to_string(::getpid()));
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }
    static unsigned mode_of(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 0777;
    }
    fs::path root;
};

TEST_F(PasswordKeeperTest, KeptForTheOperatorAloneAndPerAccount) {
    PasswordKeeper keeper((root / "config" / "tarvo").string());
    // Created 0600 from the start: even with a umask that takes nothing away.
    const mode_t old_mask = ::umask(0);
    const bool saved = keeper.save("smtp.exemplo.com", "escritorio", "uma senha bem longa, com mais de 19 caracteres\t!");
    ::umask(old_mask);
    ASSERT_TRUE(saved) << keeper.error();
    EXPECT_EQ(mode_of(keeper.path()), 0600u);
    EXPECT_EQ(mode_of(root / "config" / "tarvo"), 0700u);
    EXPECT_EQ(mode_of(root / "config"), 0700u);
    EXPECT_EQ(keeper.load("smtp.exemplo.com", "escritorio"), "uma senha bem longa, com mais de 19 caracteres\t!");
    EXPECT_EQ(keeper.load("smtp.exemplo.com", "outro"), std::nullopt);
    EXPECT_EQ(keeper.load("smtp.outro.com", "escritorio"), std::nullopt);

    // A second account beside it; a new password replaces the old one.
    ASSERT_TRUE(keeper.save("smtp.outro.com", "escritorio", "b"));
    ASSERT_TRUE(keeper.save("smtp.exemplo.com", "escritorio", "c"));
    EXPECT_EQ(keeper.load("smtp.exemplo.com", "escritorio"), "c");
    EXPECT_EQ(keeper.load("smtp.outro.com", "escritorio"), "b");
    std::ifstream in(keeper.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("escritorio"), std::string::npos) << "the names and passwords are not written in clear";

    ASSERT_TRUE(keeper.forget("smtp.exemplo.com", "escritorio"));
    EXPECT_EQ(keeper.load("smtp.exemplo.com", "escritorio"), std::nullopt);
    EXPECT_EQ(keeper.load("smtp.outro.com", "escritorio"), "b");
    ASSERT_TRUE(keeper.forget("smtp.outro.com", "escritorio"));
    EXPECT_FALSE(fs::exists(keeper.path()));
}

TEST_F(PasswordKeeperTest, AFileOthersCanReadIsNotTrusted) {
    PasswordKeeper keeper((root / "tarvo").string());
    ASSERT_TRUE(keeper.save("s", "u", "p"));
    fs::permissions(keeper.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::others_read);
    EXPECT_EQ(keeper.load("s", "u"), std::nullopt);
    EXPECT_NE(keeper.error().find("outros"), std::string::npos);
    // Saving again replaces it with a private file.
    ASSERT_TRUE(keeper.save("s", "u", "q"));
    EXPECT_EQ(mode_of(keeper.path()), 0600u);
    EXPECT_EQ(keeper.load("s", "u"), "q");
}

TEST(PasswordFolder, FromXdgConfigHomeElseHome) {
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old_xdg ? old_xdg : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(operator_config_folder(), "/tmp/cfg/tarvo");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(operator_config_folder(), std::string(std::getenv("HOME")) + "/.config/tarvo");
    if (old_xdg) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(EmailLetter, AccessCodesMergedAreNoticed) {
    const std::vector<std::pair<std::string, std::string>> values = {{"Nome", "JOAO"}, {"Senha", "S3NH4"}, {"Codigo", "123456789012"}};
    const std::vector<std::pair<std::string, std::string>> without = {{"Nome", "JOAO"}, {"Senha", ""}, {"Codigo", " "}};
    EXPECT_TRUE(letter_reveals_access_codes(cp("Sua senha: «Senha»"), values));
    EXPECT_TRUE(letter_reveals_access_codes("Codigo: \xAE" "Codigo\xAF", values));  // CP850 « »
    EXPECT_TRUE(letter_reveals_access_codes("Codigo: \xC2\xAB" "Codigo\xC2\xBB", values));  // UTF-8 « »
    EXPECT_FALSE(letter_reveals_access_codes(cp("Prezado «Nome»"), values));
    EXPECT_FALSE(letter_reveals_access_codes(cp("Sua senha: «Senha»"), without));
}

class EmailTablesTest : public UtilitiesTest {};

TEST_F(EmailTablesTest, PendingNotesAreTheClientsNotes) {
    const Fields other = {{"CPF", Value("52998224725")}, {"CODERR", Value(0.0)}, {"NOTAS", Value("DE OUTRO CLIENTE")}};
    add(11, other);
    add(11, {{"CPF", Value("11144477735")}, {"CODERR", Value(5.0)}, {"OBSERV", Value("ACHADO DA CONFERENCIA")}});
    add(11, {{"CPF", Value("11144477735")}, {"CODERR", Value(0.0)}, {"NOTAS", Value(cp("Trazer o informe do banco"))}});
    add(11, {{"CPF", Value("11144477735")}, {"CODERR", Value(0.0)}, {"NOTAS", Value("")}});
    add(11, {{"CPF", Value("11144477735")}, {"CODERR", Value(0.0)}, {"OBSERV", Value("Recibos medicos")}});
    std::string body = "antes\r\n";
    ASSERT_TRUE(pending_notes(access, "11144477735", body));
    EXPECT_EQ(body, cp("antes\r\nTrazer o informe do banco\r\nRecibos medicos\r\n"));
    std::string none;
    EXPECT_FALSE(pending_notes(access, "39053344705", none));
    EXPECT_EQ(none, "");
}

TEST_F(EmailTablesTest, TheSharedRecordNeverKeepsThePassword) {
    set_define(access.settings, {{"SER_SMTP", Value("smtp.exemplo.com")}, {"NOM_USUA", Value("escritorio")},
             {"EMA_USUA", Value("escritorio@exemplo.com")}, {"SEN_USUA", Value("antiga")}, {"MEMORIZ", Value("S")}});
    std::vector<std::string> kept;
    const EmailAccount a = read_email_account(access, op, [&kept](const EmailAccount& acc, const std::string& old) {
        kept.push_back(acc.SER_SMTP + "/" + acc.NOM_USUA + "/" + old);
        return true;
    });
    access.close(43);
    EXPECT_EQ(a.SER_SMTP, "smtp.exemplo.com");
    EXPECT_EQ(a.MEMORIZ, "S");
    EXPECT_EQ(kept, (std::vector<std::string>{"smtp.exemplo.com/escritorio/antiga"}));
    EXPECT_EQ(column(43, "SEN_USUA"), (std::vector<std::string>{""}));

    EmailAccount b = a;
    b.MEMORIZ = "N";
    b.SER_SMTP = "smtps://mail.exemplo.com\r\n";
    ASSERT_TRUE(write_email_account(access, op, b));
    access.close(43);
    EXPECT_EQ(column(43, "SER_SMTP"), (std::vector<std::string>{"smtps://mail.exemplo.com"}));
    EXPECT_EQ(column(43, "MEMORIZ"), (std::vector<std::string>{"N"}));
    EXPECT_EQ(column(43, "SEN_USUA"), (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace tarvo::utilities::test
