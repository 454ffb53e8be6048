"""A local SMTP server for the e-mail tests: listens on 127.0.0.1 on a free port, requires
AUTH (one user and password, allowed without TLS since it is this machine), and writes what
it receives into a folder, parsed by Python's own e-mail package so that the test checks our
message against an independent reader.

usage: smtp_sink.py FOLDER USER PASSWORD

FOLDER/port           the port, written once the server listens
FOLDER/connections    one line per client that connected
FOLDER/message.eml    the message as received
FOLDER/summary.txt    key=value lines (values with \\n escaped)
FOLDER/attachment.bin the attachment's bytes
"""
import asyncio
import email
import email.policy
import email.utils
import os
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

folder, user, password = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()


def escaped(text):
    return text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")


class Handler:
    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        with open(os.path.join(folder, "message.eml"), "wb") as f:
            f.write(raw)
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        lines = {
            "mail_from": envelope.mail_from,
            "rcpt": ",".join(envelope.rcpt_tos),
            "login": logins[-1] if logins else "",
            "subject": str(msg["Subject"]),
            "date": str(msg["Date"]),
            "date_parsed": "1" if email.utils.parsedate_to_datetime(str(msg["Date"])) else "0",
            "message_id": str(msg["Message-ID"]),
            "from": str(msg["From"]),
            "to": str(msg["To"]),
            "content_type": msg.get_content_type(),
            "parts": str(len(list(msg.iter_parts()))) if msg.is_multipart() else "0",
        }
        body = msg.get_body(preferencelist=("plain",))
        if body is not None:
            lines["body"] = body.get_content()
            lines["body_charset"] = body.get_content_charset() or ""
        for part in msg.iter_attachments():
            lines["attachment_name"] = part.get_filename() or ""
            lines["attachment_type"] = part.get_content_type()
            with open(os.path.join(folder, "attachment.bin"), "wb") as f:
                f.write(part.get_payload(decode=True))
        with open(os.path.join(folder, "summary.txt"), "w", encoding="utf-8") as f:
            for key, value in lines.items():
                f.write(key + "=" + escaped(value) + "\n")
        return "250 Message accepted"


logins = []


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == user and auth_data.password == password
    if ok:
        logins.append(auth_data.login.decode())
    return AuthResult(success=ok, handled=False)


class Logged(SMTP):
    async def _handle_client(self):
        with open(os.path.join(folder, "connections"), "a") as f:
            f.write("connected\n")
        return await super()._handle_client()


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: Logged(Handler(), authenticator=authenticator, auth_required=True, auth_require_tls=False,
                       hostname="sink.local"),
        "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    tmp = os.path.join(folder, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(port))
    os.rename(tmp, os.path.join(folder, "port"))
    async with server:
        await server.serve_forever()


asyncio.run(main())
