#!/usr/bin/env python3
"""Floods the running program's local server with idle connections, as any
local process could, then sends one request with the token of the endpoint
file and prints the reply's status line. The server must answer 200.

    scripts/ipc_flood_probe.py [--product Hushline] [--idle 3000] [--endpoint FILE]
"""
import argparse
import os
import resource
import socket
import sys
import time


def endpoint_path(product):
    folder = os.environ.get("XDG_RUNTIME_DIR") or f"/tmp/runtime-{os.environ.get('USER', 'root')}"
    return os.path.join(folder, f"{product}.ipc")


def read_endpoint(path):
    values = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            values[key] = value
    return int(values["port"]), values["token"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--product", default="Hushline")
    parser.add_argument("--endpoint", help="the endpoint file (default: the product's in the runtime folder)")
    parser.add_argument("--idle", type=int, default=3000)
    args = parser.parse_args()

    port, token = read_endpoint(args.endpoint or endpoint_path(args.product))
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, args.idle + 256)), hard))

    idle = []
    start = time.monotonic()
    for _ in range(args.idle):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.settimeout(10)
        try:
            s.connect(("127.0.0.1", port))
        except OSError as e:
            print(f"idle connection {len(idle)} failed: {e}", file=sys.stderr)
            s.close()
            continue
        idle.append(s)
    print(f"{len(idle)} idle connections opened in {time.monotonic() - start:.2f} s")

    request = (f"POST /layers?cmd=ping HTTP/1.1\r\nX-Hushdesk-Token: {token}\r\n"
               "Connection: close\r\nContent-Length: 0\r\n\r\n").encode()
    start = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(request)
        reply = b""
        while b"\r\n" not in reply:
            chunk = s.recv(4096)
            if not chunk:
                break
            reply += chunk
    status = reply.split(b"\r\n", 1)[0].decode(errors="replace") or "(connection closed without a reply)"
    print(f"reply after {time.monotonic() - start:.3f} s: {status}")
    for s in idle:
        s.close()
    return 0 if " 200" in status else 1


if __name__ == "__main__":
    sys.exit(main())
