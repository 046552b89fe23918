#!/usr/bin/env python3
"""Attacks the real servidor-tc506m, one attack at a time, while a well-behaved terminal scans.

For each attack the console is started afresh on a demo database (TCP, WebSocket and status page
on ports of the system's choice), the attack runs from loopback addresses of its own, and
tc506m-load plays one terminal scanning at 10 scans a second from 127.0.0.2. The console's
resident memory is sampled every 100 ms; a console past 2 GiB is killed (and shows as DIED). One line per attack:

  attack=NAME rss_start_mb=.. rss_max_mb=.. rss_end_mb=.. answered=.. lost=.. p99_ms=.. note=..

  bench/attacks/attack_console.py BUILD_DIR [--duration S] [ATTACK ...]

Attacks (all when none is named): none, ws-ping-flood, ws-pre-hello, ws-foreign-origin,
http-endless-headers, http-slow, http-brute-force, tcp-slow-readers, unique-codes, reports.
"""
import argparse
import base64
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

HELLO = struct.pack("<IB", 8, 64) + b"TC506M" + struct.pack("<H", 1)
PASSWORD = "senha-do-gerente"
RSS_CEILING_MB = 2048


def frame(kind, payload=b""):
    return struct.pack("<IB", len(payload), kind) + payload


def scan(code):
    return frame(66, code.encode("cp1252"))


def rss_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return 0.0


def connect(port, source, rcvbuf=None):
    peer = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if rcvbuf:
        peer.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    peer.bind((source, 0))
    peer.connect(("127.0.0.1", port))
    return peer


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def ws_message(opcode, payload):
    """A client's WebSocket frame (masked, as a client must)."""
    header = bytes([0x80 | opcode])
    if len(payload) < 126:
        header += bytes([0x80 | len(payload)])
    else:
        header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
    mask = os.urandom(4)
    return header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def ws_upgrade(port, source, origin=None, rcvbuf=4096):
    peer = connect(port, source, rcvbuf)
    request = (
        f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\n"
    )
    if origin:
        request += f"Origin: {origin}\r\n"
    peer.sendall((request + "\r\n").encode())
    peer.settimeout(5)
    answer = b""
    while b"\r\n\r\n" not in answer:
        chunk = peer.recv(1)
        if not chunk:
            break
        answer += chunk
    return peer, answer.split(b"\r\n", 1)[0].decode(errors="replace")


class Console:
    def __init__(self, build, folder):
        self.folder = folder
        # SC504_WS_PORT=0 turns the WebSocket side off: it gets a port found free just before.
        env = dict(os.environ, SC504_PORT="0", SC504_WS_PORT=str(free_port()),
                   QT_QPA_PLATFORM="offscreen", SC504_PORT_FILE=os.path.join(folder, "sc504.port"),
                   SC504_WS_PORT_FILE=os.path.join(folder, "sc504-ws.port"))
        for stale in ("sc504.port", "sc504-ws.port"):  # left by an earlier start
            if os.path.exists(os.path.join(folder, stale)):
                os.remove(os.path.join(folder, stale))
        self.log = open(os.path.join(folder, "console.out"), "wb")
        self.process = subprocess.Popen([os.path.join(build, "bin", "servidor-tc506m")],
                                        cwd=folder, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.port = int(self._wait_file("sc504.port"))
        self.ws_port = int(self._wait_file("sc504-ws.port"))
        self.web_port = self._wait_web_port()

    def _wait_file(self, name):
        path = os.path.join(self.folder, name)
        for _ in range(300):
            if os.path.exists(path) and open(path).read().strip():
                return open(path).read().strip()
            time.sleep(0.05)
        raise RuntimeError(f"{name} never appeared")

    def _wait_web_port(self):
        for _ in range(300):
            text = open(os.path.join(self.folder, "console.out"), "rb").read().decode(
                "utf-8", "replace")
            found = re.search(r"Página de status: https?://[^:]+:(\d+)/", text)
            if found:
                return int(found.group(1))
            time.sleep(0.05)
        raise RuntimeError("the status page never started")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


# Each attack runs until `stop` is set and returns a short note.
def attack_none(console, stop):
    stop.wait()
    return ""


def attack_ws_ping_flood(console, stop):
    peer, status = ws_upgrade(console.ws_port, "127.0.3.1")
    peer.sendall(ws_message(0x2, HELLO))
    peer.setblocking(False)
    sent = 0
    ping = ws_message(0x9, b"p" * 125)
    while not stop.is_set():
        try:
            peer.send(ping)
            sent += 1
        except BlockingIOError:
            time.sleep(0.001)
        except OSError:
            return f"closed by the server after {sent} pings ({status})"
    return f"{sent} pings sent, still open"


def attack_ws_pre_hello(console, stop):
    opened = closed = 0
    while not stop.is_set():
        peer, _ = ws_upgrade(console.ws_port, "127.0.3.2")
        opened += 1
        peer.setblocking(False)
        ping = ws_message(0x9, b"p" * 125)
        started = time.monotonic()
        while not stop.is_set() and time.monotonic() - started < 5:
            try:
                peer.send(ping)
            except BlockingIOError:
                time.sleep(0.001)
            except OSError:
                closed += 1
                break
        peer.close()
    return f"{opened} connections, {closed} closed by the server"


def attack_ws_foreign_origin(console, stop):
    answers = {}
    while not stop.is_set():
        peer, status = ws_upgrade(console.ws_port, "127.0.3.3", origin="http://loja.example.com")
        answers[status] = answers.get(status, 0) + 1
        peer.close()
        time.sleep(0.05)
    return "; ".join(f"{n}x {s}" for s, n in answers.items())


def attack_http_endless_headers(console, stop):
    peer = connect(console.web_port, "127.0.4.1")
    peer.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
    line = b"X-A: " + b"a" * 8000 + b"\r\n"
    sent = 0
    try:
        while not stop.is_set():
            peer.sendall(line)
            sent += len(line)
    except OSError:
        return f"closed by the server after {sent // 1024} KiB"
    return f"{sent // 1048576} MiB sent, still open"


def page_time(console):
    started = time.monotonic()
    try:
        urllib.request.urlopen(f"http://127.0.0.1:{console.web_port}/terminal", timeout=30).read()
        return f"{(time.monotonic() - started) * 1000:.0f} ms"
    except Exception as error:  # noqa: BLE001 - reported as the outcome
        return f"failed ({error})"


def attack_http_slow(console, stop):
    peers = []
    for i in range(16):
        peer = connect(console.web_port, f"127.0.4.{10 + i // 4}")
        peers.append(peer)
    request = b"GET / HTTP/1.1\r\nHost: x\r\n\r\n"
    position = 0
    times = []
    while not stop.is_set() and position < len(request):
        for peer in peers:
            try:
                peer.send(request[position:position + 1])
            except OSError:
                pass
        position += 1
        times.append(page_time(console))
        stop.wait(4)
    for peer in peers:
        peer.close()
    return "kiosk page with 16 slow clients: " + ", ".join(times[:4])


def attack_http_brute_force(console, stop):
    answers = {}
    guesses = 0
    started = time.monotonic()
    while not stop.is_set():
        token = base64.b64encode(f"gerente:errada{guesses}".encode()).decode()
        request = urllib.request.Request(f"http://127.0.0.1:{console.web_port}/",
                                         headers={"Authorization": f"Basic {token}"})
        try:
            status = urllib.request.urlopen(request, timeout=30).status
        except urllib.error.HTTPError as error:
            status = error.code
        except Exception:  # noqa: BLE001
            status = "error"
        answers[status] = answers.get(status, 0) + 1
        guesses += 1
    rate = guesses / (time.monotonic() - started)
    return f"{rate:.1f} guesses/s; " + ", ".join(f"{n}x {s}" for s, n in answers.items())


def attack_tcp_slow_readers(console, stop):
    peers = []
    for i in range(16):
        peer = connect(console.port, f"127.0.5.{i + 1}", rcvbuf=4096)
        peer.sendall(HELLO)
        peer.setblocking(False)
        peers.append(peer)
    code = scan("1001")
    last_read = time.monotonic()
    while not stop.is_set():
        for peer in peers:
            try:
                peer.send(code)
            except (BlockingIOError, OSError):
                pass
        if time.monotonic() - last_read > 10:
            for peer in peers:
                try:
                    peer.recv(2048)
                except (BlockingIOError, OSError):
                    pass
            last_read = time.monotonic()
        time.sleep(0.0005)
    for peer in peers:
        peer.close()
    return ""


def attack_unique_codes(console, stop):
    peer = connect(console.port, "127.0.6.1")
    peer.sendall(HELLO)
    peer.setblocking(False)
    journal = os.path.join(console.folder, "servidor-tc506m-diario.db")
    start_size = os.path.getsize(journal) if os.path.exists(journal) else 0
    started = time.monotonic()
    n = 0
    while not stop.is_set():
        try:
            peer.send(scan(f"{n:0255d}"))
            n += 1
            peer.recv(65536)
        except (BlockingIOError, OSError):
            pass
        time.sleep(0.0005)
    elapsed = time.monotonic() - started
    grown = 0
    for suffix in ("", "-wal"):
        path = journal + suffix
        grown += os.path.getsize(path) if os.path.exists(path) else 0
    grown -= start_size
    return f"{n} codes; journal grew {grown / 1048576:.1f} MiB ({grown / elapsed * 3600 / 1e9:.2f} GB/h)"


def fill_journal(folder, rows):
    """Appends `rows` distinct not-found codes to the journal made by a first start."""
    sql = (
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
        f"{rows}) INSERT INTO scans (at, terminal, code, outcome, service_us) SELECT "
        "strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime', '-' || (i % 3600) || ' seconds'), "
        "'127.0.7.' || (i % 200 + 1), printf('%013d', i), 'not_found', 100 FROM n;"
    )
    subprocess.run(["sqlite3", os.path.join(folder, "servidor-tc506m-diario.db"), sql],
                   check=True)


def attack_reports(console, stop):
    notes = []
    for path in ("/nao-encontrados", "/api/nao-encontrados", "/nao-encontrados.csv"):
        started = time.monotonic()
        try:
            size = len(urllib.request.urlopen(
                f"http://127.0.0.1:{console.web_port}{path}", timeout=120).read())
            notes.append(f"{path} {size // 1024} KiB in {time.monotonic() - started:.1f} s")
        except Exception as error:  # noqa: BLE001
            notes.append(f"{path} failed ({error})")
    stop.wait()
    return "; ".join(notes)


ATTACKS = {
    "none": attack_none,
    "ws-ping-flood": attack_ws_ping_flood,
    "ws-pre-hello": attack_ws_pre_hello,
    "ws-foreign-origin": attack_ws_foreign_origin,
    "http-endless-headers": attack_http_endless_headers,
    "http-slow": attack_http_slow,
    "http-brute-force": attack_http_brute_force,
    "tcp-slow-readers": attack_tcp_slow_readers,
    "unique-codes": attack_unique_codes,
    "reports": attack_reports,
}


def prepare_folder(build, name, journal_rows):
    folder = tempfile.mkdtemp(prefix=f"attack-{name}.", dir="/tmp")
    os.makedirs(os.path.join(folder, "Dlls"))
    os.symlink(os.path.join(build, "bin", "Dlls", "SC504.DLL"),
               os.path.join(folder, "Dlls", "SC504.DLL"))
    subprocess.run([os.path.join(build, "bin", "taliv-db"), "demo"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(folder, "servidor-tc506m.ini"), "a") as settings:
        settings.write("\n[Web]\nEndereco=127.0.0.1\nPorta=0\n")
    if name == "http-brute-force":
        subprocess.run([os.path.join(build, "bin", "taliv-db"), "web-passwd"], cwd=folder,
                       input=PASSWORD + "\n", text=True, check=True, stdout=subprocess.DEVNULL)
    if journal_rows:
        Console(build, folder).stop()  # makes the journal
        fill_journal(folder, journal_rows)
    return folder


def run(build, name, duration, journal_rows):
    folder = prepare_folder(build, name, journal_rows if name == "reports" else 0)
    console = Console(build, folder)
    try:
        samples = [rss_mb(console.process.pid)]
        stop = threading.Event()
        note = []
        attacker = threading.Thread(target=lambda: note.append(ATTACKS[name](console, stop)))
        attacker.start()
        load = subprocess.Popen(
            [os.path.join(build, "bin", "tc506m-load"), "--server", f"127.0.0.1:{console.port}",
             "--terminals", "1", "--bind-from", "127.0.0.2", "--rate", "10", "--duration",
             str(duration), "--code", "1001"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # Sampled until both the terminal's run and the attack have ended.
        while load.poll() is None or attacker.is_alive():
            if load.poll() is not None:
                stop.set()
            samples.append(rss_mb(console.process.pid))
            if samples[-1] > RSS_CEILING_MB:  # spare the machine: the attack has won
                console.process.kill()
            time.sleep(0.1)
        stop.set()
        attacker.join()
        time.sleep(2)
        end = rss_mb(console.process.pid)
        alive = console.process.poll() is None
        report = load.stdout.read().strip().splitlines()
        figures = dict(re.findall(r"(\w+)=(\S+)", report[-1])) if report else {}
        if not report:
            note.append("tc506m-load: " + load.stderr.read().strip().replace("\n", " / "))
        print(f"attack={name} rss_start_mb={samples[0]:.0f} rss_max_mb={max(samples):.0f} "
              f"rss_end_mb={end:.0f} answered={figures.get('answered', '?')} "
              f"lost={figures.get('lost', '?')} p99_ms={figures.get('p99_ms', '?')} "
              f"console={'running' if alive else 'DIED'} note={' | '.join(note)}",
              flush=True)
    finally:
        console.stop()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("attacks", nargs="*", default=list(ATTACKS))
    parser.add_argument("--duration", type=int, default=20)
    parser.add_argument("--journal-rows", type=int, default=300000)
    args = parser.parse_intermixed_args()
    for name in args.attacks:
        if name not in ATTACKS:
            sys.exit(f"unknown attack {name}; known: {', '.join(ATTACKS)}")
    for name in args.attacks:
        run(os.path.abspath(args.build), name, args.duration, args.journal_rows)


if __name__ == "__main__":
    main()
