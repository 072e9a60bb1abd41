"""Servers that fail the way real networks do, for the real-network test.

A fault server is a TLS server (HTTP/1.1 only, no ALPN) that answers every path with the file
of that base name, and fails the way it is told for some of them:
  cut      without a length, cut two thirds in (inside a line of a manifest); TCP closes without TLS's close_notify
  noclose  whole but without a length, then close_notify; the server then waits for the
           client to close first
The others come whole with their length.

A silent IPv6 listener takes connections into a full backlog and never answers, so further
connection attempts go unanswered, as behind a router that drops IPv6.
"""

import os
import socket
import ssl
import threading
import time

NO_CLOSE_WAIT = 30  # seconds the no-close server holds the connection open


class FaultServer:
    def __init__(self, certificate, key, files, faults):
        self.files = files  # name -> bytes
        self.faults = faults  # name -> "cut" or "noclose"
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(certificate, key)
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            connection, _ = self.listener.accept()
            threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

    def _serve(self, connection):
        try:
            tls = self.context.wrap_socket(connection, server_side=True)
            request = b""
            while b"\r\n\r\n" not in request:
                chunk = tls.recv(4096)
                if not chunk:
                    return
                request += chunk
            name = os.path.basename(request.split(b" ")[1].decode())
            body = self.files[name]
            fault = self.faults.get(name)
            head = b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"
            if fault is None:
                tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n"
                            b"\r\n" % len(body) + body)
                tls.unwrap()
            elif fault == "cut":
                tls.sendall(head + body[: len(body) * 2 // 3])
                connection.shutdown(socket.SHUT_RDWR)
                connection.close()
            elif fault == "noclose":
                tls.sendall(head + body)
                tls.unwrap()  # sends close_notify, then waits for the client's
                time.sleep(NO_CLOSE_WAIT)
        except (OSError, ValueError, KeyError):
            pass
        finally:
            connection.close()


class SilentIpv6Listener:
    """Listens on [::1]:port and never accepts; once its one-place backlog is full the kernel
    drops every further SYN, which is what a black hole looks like to a client."""

    def __init__(self, port=0):
        self.listener = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        self.listener.bind(("::1", port))
        self.listener.listen(0)
        self.port = self.listener.getsockname()[1]
        self.fillers = []
        for _ in range(2):
            filler = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
            filler.setblocking(False)
            filler.connect_ex(("::1", self.port))
            self.fillers.append(filler)
        time.sleep(0.2)

    def is_silent(self):
        probe = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
        probe.settimeout(0.5)
        try:
            probe.connect(("::1", self.port))
            return False
        except (socket.timeout, OSError):
            return True
        finally:
            probe.close()
