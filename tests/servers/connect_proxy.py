#!/usr/bin/env python3
"""A tunnelling proxy for the downloader tests: CONNECT host:port opens a
connection to the target and relays bytes both ways until either side
closes. It never looks inside the tunnel, so the client's certificate check
is the only one.

GET /__control/log -> list of the CONNECT targets so far ("host:port").
"""
import json
import os
import select
import socket
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loopback  # noqa: E402

tunnels = []
tunnels_lock = threading.Lock()


class ConnectHandler(loopback.LoopbackHandler):
    def handle_get(self):
        if self.path != "/__control/log":
            return False
        with tunnels_lock:
            self.send_text(200, json.dumps(tunnels), "application/json")
        return True

    def do_CONNECT(self):
        self.server.touch()
        host, _, port = self.path.rpartition(":")
        with tunnels_lock:
            tunnels.append(self.path)
        try:
            target = socket.create_connection((host, int(port)), timeout=10)
        except (OSError, ValueError):
            self.send_text(502, "no connection")
            return
        self.send_response(200, "Connection established")
        self.end_headers()
        self.close_connection = True
        sides = [self.connection, target]
        try:
            while True:
                readable, _, _ = select.select(sides, [], [], 30)
                if not readable:
                    break
                for side in readable:
                    data = side.recv(65536)
                    if not data:
                        return
                    (target if side is self.connection else self.connection).sendall(data)
                self.server.touch()
        except OSError:
            pass
        finally:
            target.close()


def main():
    args = loopback.argument_parser(__doc__).parse_args()
    loopback.serve(ConnectHandler, args)


if __name__ == "__main__":
    main()
