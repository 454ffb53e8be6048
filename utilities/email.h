// E-mail to clients: the office's sending account (the settings record), the message being
// prepared, its body (the client's pending notes, a merged letter) and the Internet message
// itself: MIME multipart/mixed with a UTF-8 text part and one base64 attachment, Date and
// Message-ID headers, the Subject encoded (RFC 2047) when it is not plain ASCII. Every header
// value goes through header_value(), which strips line ends, so that a typed subject or an
// address can never add a header of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/date.h"
#include "core/operator.h"
#include "core/value.h"
#include "store/access.h"

namespace tarvo::utilities {

// Widths of the values typed (the recipient as wide as the register's EMAIL field).
inline constexpr std::size_t kEmailWidth = 90;
inline constexpr std::size_t kSubjectWidth = 58;
inline constexpr std::size_t kAttachmentWidth = 128;
// The largest attachment sent (most servers refuse larger messages).
inline constexpr std::size_t kMaxAttachment = 20u * 1024u * 1024u;

// The sending account of the settings record (DEFINE). The password is never kept there:
// see email_password.h.
struct EmailAccount {
    std::string SER_SMTP;  // the server: "host", "host:port" or an smtp:// / smtps:// URL
    std::string NOM_USUA;  // the user name the server knows
    std::string EMA_USUA;  // the sender address
    std::string MEMORIZ = "N";  // "S": the password is kept for this operator
};

// The message being prepared (kept for the run, so that option 3 sends it again).
struct EmailDraft {
    std::string CPFEMAIL;       // the client's CPF, 11 digits
    std::string CEMAIL_ENV;     // the recipient
    std::string CASSUNTO;       // the subject
    std::string CANEXO;         // the attachment's path
    std::string CENVPEND = "N"; // "S": the client's pending notes go in the body
    std::string CEDITEXT = "N"; // "S": a letter merged with the client's data goes in the body
    std::string CCORPO;         // the body built (code page 850, CR LF)
};

// What the run keeps of the e-mail: the draft and the password typed (never written).
struct EmailSession {
    EmailDraft draft;
    std::string password;  // code page 850, as typed
};

// The account as stored. An old password found in SEN_USUA is cleared from the shared
// record; when the account memorises its password and this operator keeps none yet, it
// is kept for this operator first (`keep` answers whether it was kept).
EmailAccount read_email_account(store::Access& access, Operator& op,
                                const std::function<bool(const EmailAccount&, const std::string&)>& keep = {});
// CONF_EMAIL's write: the settings record locked and written, SEN_USUA left empty. False
// (told) when it cannot be locked.
[[nodiscard]] bool write_email_account(store::Access& access, Operator& op, const EmailAccount& account);

// --- Addresses and header values ----------------------------------------------------------

// A header's value: CR, LF and the other control characters taken out, blanks at the ends
// trimmed.
std::string header_value(std::string_view text);
// A plain Internet address (local@domain): ASCII, one "@", a local part of letters, digits
// and the usual symbols (no leading, trailing or doubled dot), a domain of labels of
// letters, digits and hyphens. `why` tells what is wrong.
[[nodiscard]] bool valid_address(std::string_view address, std::string* why = nullptr);

// --- The message ---------------------------------------------------------------------------

std::string base64_encode(std::string_view bytes, std::size_t line_length = 76);
// The Subject's value: as it is when plain printable ASCII, else UTF-8 encoded words
// (=?UTF-8?B?...?=) of at most 75 characters each, folded onto continuation lines, never
// splitting a character.
std::string encode_subject(std::string_view utf8);
// RFC 5322 date: "Tue, 09 Mar 2021 14:05:09 -0300" (`utc_offset_minutes` east of UTC).
std::string rfc5322_date(Date date, int seconds, int utc_offset_minutes);
// The media type of an attachment, by its file name's extension.
std::string media_type(std::string_view file_name);

struct MailMessage {
    std::string from;             // addresses, ASCII
    std::string to;
    std::string subject;          // UTF-8
    std::string body;             // UTF-8; line ends become CR LF
    std::string attachment_name;  // UTF-8 file name; empty: no attachment
    std::string attachment;       // its bytes
    std::string date;             // the Date header's value (rfc5322_date)
    std::string message_id;       // "<unique@domain>"
    std::string boundary;         // the multipart boundary (mail_boundary)
};

// A boundary that cannot occur in base64 text.
std::string mail_boundary(std::string_view unique);
// "<unique@domain of the sender>".
std::string message_id(std::string_view unique, std::string_view from);
// The whole message, CR LF line ends, ready for the DATA of SMTP.
std::string build_message(const MailMessage& m);

// --- The body -------------------------------------------------------------------------------

// The pending notes of `cpf` in the data folder's table 11: for every consecutive record of
// the CPF whose code CODERR is 0 (a note, not a finding of the check), its text followed by
// CR LF (OBSERV, or the note NOTAS when OBSERV is blank; blank rows left out). False when the
// table holds no record of the CPF.
[[nodiscard]] bool pending_notes(store::Access& access, const std::string& cpf, std::string& body);

// Whether merging `letter_text` with the client's record would put the client's e-CAC
// access code or password (CODACESSO, SENACESSO) into the text.
bool letter_reveals_access_codes(std::string_view letter_text, const std::vector<std::pair<std::string, std::string>>& values);

// The body as it goes out: code page 850 to UTF-8, control characters other than tab and
// line ends taken out.
std::string body_utf8(std::string_view cp850);

}  // namespace tarvo::utilities
