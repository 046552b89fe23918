#!/usr/bin/env python3
"""Scan-to-display latency over TCP and over WebSocket against a running servidor-tc506m (with
the demo database, so that 1001 is answered with a clear and two texts): one terminal per
transport, from addresses of their own, scanning in turn, one scan in flight; the time runs from
sending the code to receiving the answer's last text frame.

    bench/link/transport_latency.py --tcp-port 7506 --ws-port 7507 [--scans 200] [--code 1001]
"""
import argparse
import socket
import statistics
import struct
import time

from idle_terminals import HELLO, masked

ALIVE = struct.pack("<IB", 0, 65)


class Terminal:
    def __init__(self, source, port, websocket):
        self.websocket = websocket
        self.s = socket.socket()
        self.s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.s.bind((source, 0))
        self.s.connect(("127.0.0.1", port))
        self.buffer = b""
        if websocket:
            self.s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\n"
                           b"Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                           b"Sec-WebSocket-Version: 13\r\n\r\n")
            while b"\r\n\r\n" not in self.buffer:
                self.buffer += self.s.recv(4096)
            self.buffer = self.buffer.split(b"\r\n\r\n", 1)[1]
        self.send(HELLO)

    def send(self, frame):
        self.s.sendall(masked(frame) if self.websocket else frame)

    def frame(self):
        """The next link frame (kind, payload)."""
        while True:
            if self.websocket and len(self.buffer) >= 2:
                size, at = self.buffer[1] & 0x7F, 2
                if size == 126 and len(self.buffer) >= 4:
                    size, at = struct.unpack(">H", self.buffer[2:4])[0], 4
                if size < 126 or at == 4:
                    if len(self.buffer) >= at + size:
                        message, self.buffer = self.buffer[at:at + size], self.buffer[at + size:]
                        return message[4], message[5:]
            if not self.websocket and len(self.buffer) >= 5:
                size = struct.unpack("<I", self.buffer[:4])[0]
                if len(self.buffer) >= 5 + size:
                    kind, payload = self.buffer[4], self.buffer[5:5 + size]
                    self.buffer = self.buffer[5 + size:]
                    return kind, payload
            self.buffer += self.s.recv(65536)

    def scan(self, code, texts):
        start = time.perf_counter()
        self.send(struct.pack("<IB", len(code), 66) + code)
        seen = 0
        while seen < texts:
            kind, _ = self.frame()
            if kind == 1:
                self.send(ALIVE)
            seen += kind == 3
        return (time.perf_counter() - start) * 1000


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--tcp-port", type=int, required=True)
    a.add_argument("--ws-port", type=int, required=True)
    a.add_argument("--scans", type=int, default=200)
    a.add_argument("--code", default="1001")
    a.add_argument("--texts", type=int, default=2)
    o = a.parse_args()
    terminals = {"TCP": Terminal("127.0.9.1", o.tcp_port, False),
                 "WebSocket": Terminal("127.0.9.2", o.ws_port, True)}
    times = {name: [] for name in terminals}
    for _ in range(o.scans):
        for name, t in terminals.items():
            times[name].append(t.scan(o.code.encode(), o.texts))
            time.sleep(0.02)
    for name, values in times.items():
        values.sort()
        print("| %s | %d | %.2f | %.2f | %.2f |" % (
            name, len(values), statistics.median(values),
            values[int(0.99 * (len(values) - 1))], values[-1]))


if __name__ == "__main__":
    main()
