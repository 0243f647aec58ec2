#!/usr/bin/env python3
"""A tiny DNS responder for tests: answers A queries for one name with one address, after a
delay, and every other question with an empty answer (AAAA of the name) or NXDOMAIN.

dns-responder.py LISTEN_ADDRESS NAME ADDRESS DELAY_SECONDS READY_FILE
"""
import heapq
import select
import socket
import struct
import sys
import time


def question(packet):
    labels, at = [], 12
    while packet[at]:
        length = packet[at]
        labels.append(packet[at + 1:at + 1 + length].decode("ascii", "replace").lower())
        at += 1 + length
    qtype, = struct.unpack("!H", packet[at + 1:at + 3])
    return ".".join(labels), qtype, at + 5


def answer(packet, name, address):
    qname, qtype, end = question(packet)
    ident, = struct.unpack("!H", packet[:2])
    known = qname == name.lower().rstrip(".")
    records = b""
    if known and qtype == 1:
        records = b"\xc0\x0c" + struct.pack("!HHIH", 1, 1, 5, 4) + socket.inet_aton(address)
    rcode = 0 if known else 3
    header = struct.pack("!HHHHHH", ident, 0x8180 | rcode, 1, 1 if records else 0, 0, 0)
    return header + packet[12:end] + records


def main():
    listen, name, address, delay, ready = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((listen, 53))
    open(ready, "w").close()
    pending = []
    while True:
        timeout = max(0.0, pending[0][0] - time.monotonic()) if pending else None
        readable, _, _ = select.select([sock], [], [], timeout)
        if readable:
            packet, peer = sock.recvfrom(4096)
            try:
                heapq.heappush(pending, (time.monotonic() + delay, peer, answer(packet, name, address)))
            except (IndexError, struct.error):
                pass
        while pending and pending[0][0] <= time.monotonic():
            _, peer, reply = heapq.heappop(pending)
            sock.sendto(reply, peer)


if __name__ == "__main__":
    main()
