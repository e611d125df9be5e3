#!/usr/bin/python3
"""A throw-away FTP server for the transfer tests, on 127.0.0.1 only.

    ftpserver.py ROOT USER PASSWORD [--rate BYTES_PER_SECOND] [--silent] [--lifetime SECONDS]

Serves ROOT read-only to the one account USER/PASSWORD on a free port and prints that port on the
first line of standard output. --rate slows every download to the given rate (a slow server);
--silent accepts connections and never answers (a server that does not reply). The server ends by
itself after --lifetime seconds (default 120), so that a test that dies cannot leave it behind."""
import argparse
import socket
import sys
import threading
import time
import os


def main():
    p = argparse.ArgumentParser()
    p.add_argument("root")
    p.add_argument("user")
    p.add_argument("password")
    p.add_argument("--rate", type=int, default=0)
    p.add_argument("--silent", action="store_true")
    p.add_argument("--lifetime", type=float, default=120.0)
    a = p.parse_args()

    def stop_later():
        time.sleep(a.lifetime)
        os._exit(0)
    threading.Thread(target=stop_later, daemon=True).start()

    if a.silent:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(5)
        print(listener.getsockname()[1], flush=True)
        held = []
        while True:
            conn, _ = listener.accept()
            held.append(conn)  # never a greeting

    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
    from pyftpdlib.servers import FTPServer
    import logging
    logging.disable(logging.CRITICAL)

    authorizer = DummyAuthorizer()
    authorizer.add_user(a.user, a.password, a.root, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    if a.rate > 0:
        dtp = ThrottledDTPHandler
        dtp.read_limit = a.rate
        dtp.write_limit = a.rate
        dtp.ac_out_buffer_size = 1024
        handler.dtp_handler = dtp
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
