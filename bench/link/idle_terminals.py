#!/usr/bin/env python3
"""Idle terminals against a running servidor-tc506m: N connections from their own loopback
addresses (127.0.x.y), over TCP or over WebSocket, each saying hello and answering keep-alives;
prints the console process's CPU share and resident memory over the idle period, beside its
figures before the terminals came.

    bench/link/idle_terminals.py --pid PID --port 7506|7507 [--websocket] [--count 500] [--seconds 20]
"""
import argparse
import os
import select
import socket
import struct
import time

HELLO = struct.pack("<IB", 8, 64) + b"TC506M" + struct.pack("<H", 1)
ALIVE = struct.pack("<IB", 0, 65)


def masked(payload):
    mask = b"\x12\x34\x56\x78"
    head = bytes([0x82, 0x80 | len(payload)]) + mask
    return head + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def connect(index, port, websocket):
    s = socket.socket()
    s.bind(("127.0.%d.%d" % (1 + index // 250, 1 + index % 250), 0))
    s.connect(("127.0.0.1", port))
    if websocket:
        s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
        reply = b""
        while b"\r\n\r\n" not in reply:
            reply += s.recv(4096)
        assert reply.startswith(b"HTTP/1.1 101"), reply
        s.sendall(masked(HELLO))
    else:
        s.sendall(HELLO)
    s.setblocking(False)
    return s


def process_figures(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    with open("/proc/%d/status" % pid) as f:
        rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
    return cpu, rss


def idle(sockets, seconds, websocket):
    """Reads what comes and answers every keep-alive (byte 1 in the kind position)."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select(sockets, [], [], 0.5)
        for s in ready:
            data = s.recv(65536)
            # Each keep-alive is a 5-byte frame (in a 7-byte WebSocket message): answer each.
            for _ in range(data.count(b"\x00\x00\x00\x00\x01")):
                s.sendall(masked(ALIVE) if websocket else ALIVE)


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--pid", type=int, required=True)
    a.add_argument("--port", type=int, required=True)
    a.add_argument("--websocket", action="store_true")
    a.add_argument("--count", type=int, default=500)
    a.add_argument("--seconds", type=float, default=20)
    o = a.parse_args()
    cpu0, rss0 = process_figures(o.pid)
    time.sleep(o.seconds)
    cpu1, rss_before = process_figures(o.pid)
    sockets = [connect(i, o.port, o.websocket) for i in range(o.count)]
    time.sleep(2)  # let the roster list them
    cpu2, _ = process_figures(o.pid)
    idle(sockets, o.seconds, o.websocket)
    cpu3, rss_after = process_figures(o.pid)
    print("| %s | %d | %.1f %% | %.1f %% | %d | %d | %.1f |" % (
        "WebSocket" if o.websocket else "TCP", o.count, 100 * (cpu1 - cpu0) / o.seconds,
        100 * (cpu3 - cpu2) / o.seconds, rss_before, rss_after,
        (rss_after - rss_before) / o.count))
    for s in sockets:
        s.close()


if __name__ == "__main__":
    main()
