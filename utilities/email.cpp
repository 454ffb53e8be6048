#include "utilities/email.h"

#include <cstdio>

#include "core/cp850.h"
#include "core/text.h"
#include "store/open_table.h"
#include "store/table.h"
#include "utilities/letters.h"
#include "utilities/settings_record.h"

namespace tarvo::utilities {

namespace {

constexpr int kDefine = kSettingsTable;
constexpr int kNotes = 11;

std::string text_of(const store::Table& t, const char* field) { return trim(t.get(field).text()); }

bool is_ascii_printable(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

bool is_alnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Line ends made CR LF (lone CR or LF included).
std::string crlf_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// A file name for the filename parameter: its last path component, controls, quotes and
// backslashes taken out.
std::string attachment_base_name(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string_view::npos) name = name.substr(slash + 1);
    std::string out;
    for (char c : header_value(name))
        if (c != '"' && c != '\\') out += c;
    return out.empty() ? std::string("anexo") : out;
}

// RFC 2231 value: UTF-8''percent-encoded.
std::string rfc2231(std::string_view utf8) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "UTF-8''";
    for (unsigned char c : utf8) {
        if (is_alnum(c) || c == '.' || c == '-' || c == '_') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A plain ASCII stand-in of a UTF-8 name (accents folded, anything else "_").
std::string ascii_name(std::string_view utf8) {
    std::string out;
    for (char c : CONVCAR(utf8_to_cp850(utf8).text)) out += (c >= 0x20 && c <= 0x7E) ? c : '_';
    return out;
}

}  // namespace

EmailAccount read_email_account(store::Access& access, Operator& op,
                                const std::function<bool(const EmailAccount&, const std::string&)>& keep) {
    EmailAccount a;
    store::OpenTable def(access, kDefine);
    if (!def) return a;
    store::Table& t = *def.get();
    t.go_top();
    if (t.eof()) return a;
    a.SER_SMTP = text_of(t, "SER_SMTP");
    a.NOM_USUA = text_of(t, "NOM_USUA");
    a.EMA_USUA = text_of(t, "EMA_USUA");
    a.MEMORIZ = yes(t.get("MEMORIZ").text()) ? "S" : "N";
    const std::string old = trim(t.get("SEN_USUA").text());
    if (!old.empty()) {
        // A password of the shared record: every terminal could read it. It moves to this
        // operator's own keeping when memorised, and leaves the record in any case.
        if (a.MEMORIZ == "S" && keep) (void)keep(a, old);
        if (access.REC_LOCK(t, 5)) {
            t.put("SEN_USUA", Value(std::string()));
            t.unlock();
        } else {
            op.status(cp("A senha antiga do email na configuração será apagada na próxima vez."));
        }
    }
    return a;
}

bool write_email_account(store::Access& access, Operator& op, const EmailAccount& a) {
    store::OpenTable def(access, kDefine);
    store::Table* locked = lock_settings_record(access, op, def);
    if (!locked) return false;
    store::Table& t = *locked;
    t.put("SER_SMTP", Value(header_value(a.SER_SMTP)));
    t.put("NOM_USUA", Value(header_value(a.NOM_USUA)));
    t.put("EMA_USUA", Value(header_value(a.EMA_USUA)));
    t.put("SEN_USUA", Value(std::string()));
    t.put("MEMORIZ", Value(std::string(a.MEMORIZ == "S" ? "S" : "N")));
    t.unlock();
    return true;
}

std::string header_value(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        if (c >= 0x20 && c != 0x7F) out += char(c);
        else if (c == '\t') out += ' ';
    return trim(out);
}

bool valid_address(std::string_view address, std::string* why) {
    const auto fail = [why](const char* reason) {
        if (why) *why = cp(reason);
        return false;
    };
    if (address.empty()) return fail("vazio");
    if (address.size() > 254) return fail("longo demais");
    const std::size_t at = address.find('@');
    if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos)
        return fail("deve ter um e só um @");
    const std::string_view local = address.substr(0, at), domain = address.substr(at + 1);
    if (local.empty() || local.size() > 64) return fail("falta o nome antes do @");
    static const std::string_view symbols = "!#$%&'*+/=?^_`{|}~-.";
    for (unsigned char c : local)
        if (!is_alnum(c) && symbols.find(char(c)) == std::string_view::npos)
            return fail("caractere não permitido antes do @");
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos)
        return fail("ponto mal colocado antes do @");
    if (domain.empty()) return fail("falta o domínio depois do @");
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = domain.find('.', start);
        const std::string_view label = domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (label.empty() || label.size() > 63) return fail("domínio inválido depois do @");
        if (label.front() == '-' || label.back() == '-') return fail("domínio inválido depois do @");
        for (unsigned char c : label)
            if (!is_alnum(c) && c != '-') return fail("caractere não permitido no domínio");
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return true;
}

std::string base64_encode(std::string_view bytes, std::size_t line_length) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(bytes.size() * 4 / 3 + bytes.size() / 38 + 8);
    std::size_t column = 0;
    const auto put = [&](char c) {
        if (line_length > 0 && column == line_length) {
            out += "\r\n";
            column = 0;
        }
        out += c;
        ++column;
    };
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = unsigned((unsigned char)bytes[i]) << 16 | unsigned((unsigned char)bytes[i + 1]) << 8 |
                           unsigned((unsigned char)bytes[i + 2]);
        put(alphabet[v >> 18 & 63]);
        put(alphabet[v >> 12 & 63]);
        put(alphabet[v >> 6 & 63]);
        put(alphabet[v & 63]);
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        unsigned v = unsigned((unsigned char)bytes[i]) << 16;
        if (rest == 2) v |= unsigned((unsigned char)bytes[i + 1]) << 8;
        put(alphabet[v >> 18 & 63]);
        put(alphabet[v >> 12 & 63]);
        put(rest == 2 ? alphabet[v >> 6 & 63] : '=');
        put('=');
    }
    return out;
}

std::string encode_subject(std::string_view utf8) {
    const std::string clean = header_value(utf8);
    if (is_ascii_printable(clean)) return clean;
    // Each encoded word holds at most 45 bytes of text (60 of base64 + 12 of frame = 72).
    constexpr std::size_t kChunk = 45;
    std::string out;
    std::size_t pos = 0;
    while (pos < clean.size()) {
        std::size_t end = pos;
        while (end < clean.size()) {
            std::size_t next = end;
            (void)decode_utf8(clean, next);
            if (next - pos > kChunk) break;
            end = next;
        }
        if (end == pos) end = pos + 1;  // a stray byte longer than a chunk cannot happen
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + base64_encode(std::string_view(clean).substr(pos, end - pos), 0) + "?=";
        pos = end;
    }
    return out;
}

std::string rfc5322_date(Date date, int seconds, int utc_offset_minutes) {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Day of the week by Zeller's congruence (0 = Saturday).
    int m = date.month(), y = date.year();
    if (m < 3) {
        m += 12;
        --y;
    }
    const int k = y % 100, j = y / 100;
    const int h = (date.day() + 13 * (m + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;
    const int weekday = (h + 6) % 7;  // 0 = Sunday
    const int offset = utc_offset_minutes < 0 ? -utc_offset_minutes : utc_offset_minutes;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", days[weekday], date.day(),
                  months[date.month() - 1], date.year(), seconds / 3600, seconds / 60 % 60, seconds % 60,
                  utc_offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return buf;
}

std::string media_type(std::string_view file_name) {
    const std::size_t dot = file_name.find_last_of('.');
    const std::string ext = dot == std::string_view::npos ? std::string() : LOWER(file_name.substr(dot + 1));
    static const std::pair<const char*, const char*> kTypes[] = {
        {"pdf", "application/pdf"}, {"txt", "text/plain"},       {"xml", "application/xml"}, {"zip", "application/zip"},
        {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},      {"png", "image/png"},       {"htm", "text/html"},
        {"html", "text/html"},      {"csv", "text/csv"},         {"doc", "application/msword"},
        {"xls", "application/vnd.ms-excel"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}};
    for (const auto& [e, type] : kTypes)
        if (ext == e) return type;
    return "application/octet-stream";
}

std::string mail_boundary(std::string_view unique) {
    std::string out = "=_TARVO_";
    for (unsigned char c : unique)
        if (is_alnum(c)) out += char(c);
    return out;
}

std::string message_id(std::string_view unique, std::string_view from) {
    const std::size_t at = from.find('@');
    std::string domain = at == std::string_view::npos ? std::string() : std::string(from.substr(at + 1));
    if (!valid_address("x@" + domain)) domain = "tarvo.localdomain";
    std::string left;
    for (unsigned char c : unique)
        if (is_alnum(c) || c == '.') left += char(c);
    if (left.empty()) left = "0";
    return "<" + left + "@" + domain + ">";
}

std::string build_message(const MailMessage& m) {
    std::string out;
    const std::string boundary = header_value(m.boundary.empty() ? mail_boundary("0") : m.boundary);
    out += "Date: " + header_value(m.date) + "\r\n";
    out += "From: " + header_value(m.from) + "\r\n";
    out += "To: " + header_value(m.to) + "\r\n";
    out += "Subject: " + encode_subject(m.subject) + "\r\n";
    out += "Message-ID: " + header_value(m.message_id) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    out += "\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    out += base64_encode(crlf_lines(m.body)) + "\r\n";
    if (!m.attachment_name.empty()) {
        const std::string name = attachment_base_name(m.attachment_name);
        const bool plain = is_ascii_printable(name);
        const std::string quoted = "\"" + (plain ? name : ascii_name(name)) + "\"";
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + media_type(name) + "; name=" + quoted + "\r\n";
        out += "Content-Disposition: attachment; filename=" + quoted;
        if (!plain) out += ";\r\n filename*=" + rfc2231(name);
        out += "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += base64_encode(m.attachment) + "\r\n";
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

bool pending_notes(store::Access& access, const std::string& cpf, std::string& body) {
    store::OpenTable notes(access, kNotes);
    if (!notes) return false;
    store::Table& t = *notes.get();
    t.set_order(1);
    if (!t.seek(Value(cpf))) return false;
    for (; !t.eof() && trim(t.get("CPF").text()) == cpf; t.skip()) {
        if (t.get("CODERR").number() != 0) continue;
        std::string text = trim_right(t.get("OBSERV").text());
        if (is_blank(text)) text = trim_right(t.get("NOTAS").text());
        if (is_blank(text)) continue;
        body += text + "\r\n";
    }
    return true;
}

bool letter_reveals_access_codes(std::string_view letter_text, const std::vector<std::pair<std::string, std::string>>& values) {
    std::vector<std::pair<std::string, std::string>> hidden = values;
    bool any = false;
    for (auto& [name, value] : hidden)
        if (name == "Senha" || name == "Codigo") {
            if (!is_blank(value)) any = true;
            value.clear();
        }
    return any && merge_letter(letter_text, values) != merge_letter(letter_text, hidden);
}

std::string body_utf8(std::string_view cp850) {
    std::string clean;
    clean.reserve(cp850.size());
    for (unsigned char c : cp850)
        if (c >= 0x20 || c == '\t' || c == '\r' || c == '\n') clean += char(c);
    return cp850_to_utf8(clean);
}

}  // namespace tarvo::utilities
