#!/usr/bin/python3
"""aiosmtpd (python3-aiosmtpd) SMTP server delivering into dovecot's Maildirs.
--listen: AUTH PLAIN/LOGIN offered, optional; --listen-auth: AUTH required.
Users/passwords come from the dovecot passwd-file."""
import argparse, asyncio, os, signal, socket, time
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

def load_users(path):
    users = {}
    for line in open(path):
        if line.strip() and not line.startswith('#'):
            name, pw = line.rstrip('\n').split(':')[:2]
            users[name] = pw[len('{PLAIN}'):] if pw.startswith('{PLAIN}') else pw
    return users

class MaildirHandler:
    def __init__(self, root, users, default_user):
        self.root, self.users, self.default_user, self.seq = root, users, default_user, 0

    def deliver(self, user, data):
        md = os.path.join(self.root, user)
        for sub in ('tmp', 'new', 'cur'):
            os.makedirs(os.path.join(md, sub), exist_ok=True)
        self.seq += 1
        name = '%d.M%dP%dQ%d.%s' % (time.time(), time.time_ns() // 1000 % 1000000,
                                    os.getpid(), self.seq, socket.gethostname())
        tmp = os.path.join(md, 'tmp', name)
        with open(tmp, 'wb') as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.rename(tmp, os.path.join(md, 'new', name))

    async def handle_DATA(self, server, session, envelope):
        body = (envelope.original_content or envelope.content).replace(b'\r\n', b'\n')
        for rcpt in envelope.rcpt_tos:
            local = rcpt.split('@', 1)[0]
            user = local if local in self.users else self.default_user
            hdr = 'Return-Path: <%s>\nDelivered-To: %s\n' % (envelope.mail_from, rcpt)
            self.deliver(user, hdr.encode('utf-8', 'surrogateescape') + body)
        return '250 2.0.0 OK delivered'

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--users', required=True)
    ap.add_argument('--maildir-root', required=True)
    ap.add_argument('--default-user', default='testuser')
    ap.add_argument('--listen', action='append', default=[])
    ap.add_argument('--listen-auth', action='append', default=[])
    a = ap.parse_args()
    users = load_users(a.users)
    handler = MaildirHandler(a.maildir_root, users, a.default_user)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and
              users.get(auth_data.login.decode('utf-8', 'replace')) ==
              auth_data.password.decode('utf-8', 'replace'))
        return AuthResult(success=ok, handled=False)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    servers = []
    for address, required in [(s, False) for s in a.listen] + [(s, True) for s in a.listen_auth]:
        host, port = address.rsplit(':', 1)
        factory = lambda required=required: SMTP(
            handler, hostname='localhost', enable_SMTPUTF8=True, authenticator=authenticator,
            auth_require_tls=False, auth_required=required)
        servers.append(loop.run_until_complete(
            loop.create_server(factory, host, int(port), reuse_address=True)))
    stop = loop.create_future()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, lambda: stop.done() or stop.set_result(None))
    print('listening', a.listen, 'auth required on', a.listen_auth, flush=True)
    loop.run_until_complete(stop)
    for s in servers:
        s.close()

if __name__ == '__main__':
    main()
