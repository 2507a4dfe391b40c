#!/usr/bin/env python3
"""A web server for the tests, on one loopback port that speaks HTTPS and plain HTTP alike.

Started by tests/support/testserver.cpp with a folder for its certificates as its argument: a
test certificate authority and two server certificates signed by it (one for 127.0.0.1 and
localhost, one for another name), made with openssl, valid for two days and made anew after one,
so that the servers of many test programs share them. It prints one JSON line {"port", "ca"} and
then takes commands on standard input, one JSON object a line, answering each with one JSON line:

  {"cmd": "answer", "scheme": "any"|"https"|"http", "status": 200, "body": "<base64>",
   "content_type": "...", "gzip": false, "delay_ms": 0, "cut": false, "stream_bytes": 0,
   "bomb_bytes": 0, "encoding": ""}
                      canned answer for every path; "cut" announces more than the body and closes
                      after it, "stream_bytes" sends that many bytes after the body, "bomb_bytes"
                      sends a gzip body that inflates to that many zero bytes; "encoding" is sent as
                      the Content-Encoding header (one header line for each line of it) and the
                      body encoded by each coding it names, in order (identity, gzip, x-gzip,
                      deflate, br, zstd); with "bomb_bytes" and "br" the bomb is in brotli
  {"cmd": "tls", "mode": "normal"|"absent"|"wrong-host"|"silent"|"reset"}
  {"cmd": "requests"}   the requests recorded so far, oldest first
  {"cmd": "reset"}      no requests, default answers, normal TLS

A CONNECT request (from a client that takes the server for its proxy) is recorded and refused
with 403. It ends when standard input closes.
"""

import base64
import ctypes
import fcntl
import gzip
import http.server
import json
import os
import socket
import socketserver
import ssl
import struct
import subprocess
import sys
import threading
import time
import zlib

lock = threading.Lock()
state = {}


def reset():
    with lock:
        state["requests"] = []
        state["tls"] = "normal"
        default = {"status": 200, "body": b"", "content_type": "text/html; charset=utf-8",
                   "gzip": False, "delay_ms": 0, "cut": False, "stream_bytes": 0,
                   "bomb_bytes": 0, "encoding": ""}
        state["answers"] = {"https": dict(default), "http": dict(default)}


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_certificates(folder):
    """A CA, and two server certificates signed by it: one for this host, one for another."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "lock"), "w") as lock_file:
        fcntl.flock(lock_file, fcntl.LOCK_EX)
        made = os.path.join(folder, "made")
        if not os.path.exists(made) or time.time() - os.path.getmtime(made) > 86400:
            write_certificates(folder)
            open(made, "w").close()
    contexts = {}
    for name in ("good", "other"):
        contexts[name] = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        contexts[name].load_cert_chain(os.path.join(folder, name + ".pem"),
                                       os.path.join(folder, name + ".key"))
    return os.path.join(folder, "ca.pem"), contexts


def write_certificates(folder):
    ca_key, ca_cert = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", ca_key, "-out", ca_cert, "-days", "2", "-subj",
            "/CN=Plarion Test CA")
    for name, alt in (("good", "IP:127.0.0.1,DNS:localhost"), ("other", "DNS:other.invalid")):
        key, csr, cert = (os.path.join(folder, name + suffix) for suffix in (".key", ".csr", ".pem"))
        ext = os.path.join(folder, name + ".ext")
        with open(ext, "w") as f:
            f.write("subjectAltName=" + alt + "\n")
        openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", key, "-out", csr, "-subj", "/CN=" + name)
        openssl("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key,
                "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", ext)


class Handler(http.server.BaseHTTPRequestHandler):
    def __init__(self, request, address, server, scheme):
        self.scheme = scheme
        super().__init__(request, address, server)

    def log_message(self, *args):
        pass

    def do_POST(self):
        self.answer()

    def do_GET(self):
        self.answer()

    def do_CONNECT(self):
        self.record(b"")
        self.send_response(403)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def record(self, body):
        with lock:
            state["requests"].append({
                "scheme": self.scheme, "method": self.command, "path": self.path,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": base64.b64encode(body).decode()})
            return dict(state["answers"][self.scheme])

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        answer = self.record(self.rfile.read(length))
        time.sleep(answer["delay_ms"] / 1000)
        payload = answer["body"]
        self.send_response(answer["status"])
        if answer["content_type"]:
            self.send_header("Content-Type", answer["content_type"])
        if answer["bomb_bytes"] and answer["encoding"] == "br":
            payload = brotli_bomb(answer["bomb_bytes"])
            self.send_header("Content-Encoding", "br")
        elif answer["bomb_bytes"]:
            payload = gzip_bomb(answer["bomb_bytes"])
            self.send_header("Content-Encoding", "gzip")
        elif answer["encoding"]:
            for line in answer["encoding"].split("\n"):
                self.send_header("Content-Encoding", line)
                for coding in line.split(","):
                    payload = encode(coding.strip().lower(), payload)
        elif answer["gzip"]:
            payload = gzip.compress(payload)
            self.send_header("Content-Encoding", "gzip")
        announced = len(payload) + answer["stream_bytes"] + (1000 if answer["cut"] else 0)
        self.send_header("Content-Length", str(announced))
        self.end_headers()
        self.wfile.write(payload)
        chunk = b"x" * 65536
        left = answer["stream_bytes"]
        while left > 0:
            self.wfile.write(chunk[:left])
            left -= len(chunk)
        if answer["cut"]:
            self.wfile.flush()
            self.close_connection = True


def encode(coding, data):
    """`data` in one content coding."""
    if coding in ("gzip", "x-gzip"):
        return gzip.compress(data)
    if coding == "deflate":
        return zlib.compress(data)
    if coding == "br":
        return brotli(data, len(data))
    if coding == "zstd":
        library = ctypes.CDLL("libzstd.so.1")
        library.ZSTD_compressBound.restype = ctypes.c_size_t
        library.ZSTD_compress.restype = ctypes.c_size_t
        library.ZSTD_compress.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p,
                                          ctypes.c_size_t, ctypes.c_int]
        bound = library.ZSTD_compressBound(ctypes.c_size_t(len(data)))
        out = ctypes.create_string_buffer(bound)
        size = library.ZSTD_compress(out, bound, data, len(data), 3)
        return out.raw[:size]
    return data


def brotli(data, size):
    """`size` bytes in brotli: `data` when it is that long, else zero bytes. The zeros are fed to
    the encoder a MiB at a time, so that a bomb is made without holding what it inflates to."""
    library = ctypes.CDLL("libbrotlienc.so.1")
    pointer, size_t = ctypes.c_void_p, ctypes.c_size_t
    library.BrotliEncoderCreateInstance.restype = pointer
    library.BrotliEncoderCreateInstance.argtypes = [pointer] * 3
    library.BrotliEncoderSetParameter.argtypes = [pointer, ctypes.c_int, ctypes.c_uint32]
    library.BrotliEncoderCompressStream.argtypes = [
        pointer, ctypes.c_int, ctypes.POINTER(size_t), ctypes.POINTER(pointer),
        ctypes.POINTER(size_t), ctypes.POINTER(pointer), pointer]
    library.BrotliEncoderTakeOutput.restype = pointer
    library.BrotliEncoderTakeOutput.argtypes = [pointer, ctypes.POINTER(size_t)]
    library.BrotliEncoderHasMoreOutput.argtypes = [pointer]
    library.BrotliEncoderIsFinished.argtypes = [pointer]
    library.BrotliEncoderDestroyInstance.argtypes = [pointer]
    encoder = library.BrotliEncoderCreateInstance(None, None, None)
    library.BrotliEncoderSetParameter(encoder, 1, 5)  # quality
    library.BrotliEncoderSetParameter(encoder, 2, 24)  # the largest window: 16 MiB
    piece = ctypes.create_string_buffer(data, len(data)) if len(data) == size else \
        ctypes.create_string_buffer(min(size, 1 << 20))
    out = []
    left = size
    while True:
        finish = left == 0
        given = min(len(piece), left)
        available, start = size_t(given), pointer(ctypes.addressof(piece))
        while True:
            room, nowhere = size_t(0), pointer(None)
            if not library.BrotliEncoderCompressStream(
                    encoder, 2 if finish else 0, ctypes.byref(available), ctypes.byref(start),
                    ctypes.byref(room), ctypes.byref(nowhere), None):
                raise RuntimeError("brotli")
            while library.BrotliEncoderHasMoreOutput(encoder):
                length = size_t(0)
                at = library.BrotliEncoderTakeOutput(encoder, ctypes.byref(length))
                out.append(ctypes.string_at(at, length.value))
            if available.value == 0 and (not finish or library.BrotliEncoderIsFinished(encoder)):
                break
        if finish:
            break
        left -= given
    library.BrotliEncoderDestroyInstance(encoder)
    return b"".join(out)


bombs = {}


def brotli_bomb(size):
    """A brotli body that inflates to `size` zero bytes, made once per size."""
    if ("br", size) not in bombs:
        bombs[("br", size)] = brotli(b"", size)
    return bombs[("br", size)]


def gzip_bomb(size):
    """A gzip member that inflates to `size` zero bytes, made once per size. One deflated MiB of
    zeros, flushed so that it stands on its own, is repeated rather than compressing it all."""
    if size not in bombs:
        mib = 1 << 20
        zeros = bytes(mib)
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        block = packer.compress(zeros) + packer.flush(zlib.Z_FULL_FLUSH)
        whole, rest = divmod(size, mib)
        crc = 0
        for _ in range(whole):
            crc = zlib.crc32(zeros, crc)
        crc = zlib.crc32(zeros[:rest], crc)
        last = zlib.compressobj(9, zlib.DEFLATED, -15)
        bombs[size] = (b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff" + block * whole +
                       last.compress(zeros[:rest]) + last.flush(zlib.Z_FINISH) +
                       struct.pack("<II", crc, size & 0xFFFFFFFF))
    return bombs[size]


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self, contexts):
        self.contexts = contexts
        super().__init__(("127.0.0.1", 0), None)

    def finish_request(self, request, address):
        with lock:
            mode = state["tls"]
        scheme = "http"
        request.settimeout(5)
        try:
            first = request.recv(1, socket.MSG_PEEK)
        except OSError:
            return
        if first == b"\x16" and mode != "absent":  # a TLS handshake begins
            if mode == "silent":
                time.sleep(60)
                return
            if mode == "reset":  # closed with a reset, not the orderly end of a connection
                request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                request.close()
                return
            context = self.contexts["other" if mode == "wrong-host" else "good"]
            try:
                request = context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
            scheme = "https"
        try:
            Handler(request, address, self, scheme)
        except OSError:
            pass

    def handle_error(self, request, address):
        pass


def main():
    ca, contexts = make_certificates(sys.argv[1])
    reset()
    server = Server(contexts)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({"port": server.server_address[1], "ca": ca}), flush=True)
    for line in iter(sys.stdin.readline, ""):
        command = json.loads(line)
        reply = {"ok": True}
        with lock:
            if command["cmd"] == "answer":
                answer = {"status": command["status"], "body": base64.b64decode(command["body"]),
                          "content_type": command["content_type"], "gzip": command["gzip"],
                          "delay_ms": command["delay_ms"], "cut": command["cut"],
                          "stream_bytes": command["stream_bytes"],
                          "bomb_bytes": command["bomb_bytes"],
                          "encoding": command["encoding"]}
                for scheme in (("https", "http") if command["scheme"] == "any"
                               else (command["scheme"],)):
                    state["answers"][scheme] = dict(answer)
            elif command["cmd"] == "tls":
                state["tls"] = command["mode"]
            elif command["cmd"] == "requests":
                reply["requests"] = state["requests"]
        if command["cmd"] == "reset":
            reset()
        print(json.dumps(reply), flush=True)


if __name__ == "__main__":
    main()
