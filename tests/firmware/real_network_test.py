#!/usr/bin/env python3
"""The updater against real servers, each case a row of one table: nginx with TLS and HTTP/2
under a test CA, tinyproxy open, with a password and denying, and the faults of
network_faults.py (a silent IPv6 listener, cut bodies, a TLS server that waits for the client
to close, a sign-in page).

Runs in a network namespace of its own (only its loopback exists, so nothing outside can be
reached and fixed ports collide with nobody) and a mount namespace whose /etc/hosts and
/etc/nsswitch.conf are the test's: every name is answered from that file and none is ever
looked up elsewhere. Needs root (CI runs as root); exits 77 (skipped) without it.

Usage: real_network_test.py CLI INSTALLER_PROBE
"""

import hashlib
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import network_faults  # noqa: E402

SKIP = 77
NGINX_PORT = 8443
NGINX_V6_PORT = 8444
OPEN_PROXY, AUTH_PROXY, DENYING_PROXY = 3128, 3129, 3130
CASE_TIMEOUT = 25  # seconds; a case that takes longer has hung
# Seconds beyond start-up a case may take. It tells the faults' hangs (30 s for a silent
# address, 60 s for a server that waits for the client to close) from an answer and leaves
# room for a loaded machine; the times themselves are printed, not judged closer.
BOUND = 10.0

HOSTS = """127.0.0.1 localhost
::1 localhost
127.0.0.1 fw.halvik.test portal.halvik.test busy.halvik.test faults.halvik.test
127.0.0.1 cut.halvik.test noclose.halvik.test image-cut.halvik.test
::1 dual.halvik.test
127.0.0.1 dual.halvik.test
::1 v6.halvik.test
"""

PRODUCT = "0x3350"  # the simulated headset: VX-E, version 1.0.0


def image(product_id):
    """A version-2 container with two sections, as the headset takes it. Its firmware section
    starts with the record that makes a virtual headset adopt the offered version."""
    version_record = b"HLVKVER1" + bytes([1, 1, 2, 0, 2])  # v1.1.0build2
    sections = [version_record + bytes([i % 251 for i in range(6000)]), bytes([7]) * 3000]
    offset = 36 + 32 * len(sections)
    header = bytearray(36)
    struct.pack_into("<III", header, 24, 0xE6C52819, product_id, len(sections))
    table, payload = b"", b""
    for section in sections:
        table += bytes(8) + struct.pack("<II", offset + len(payload), len(section))
        table += hashlib.md5(section).digest()
        payload += section
    return bytes(header) + table + payload


MANIFEST = b"VX-E:1.1.0build2:vx-e.img\r\nVX-F:1.0.4:vx-f.img\r\n"
OFFERED = "Offered version:   1.1.0build2"
SOFTWARE = b"HalvikVexUpdaterForMac:v99.0:Setup.tar.gz\n"


def timed(command, env):
    """Seconds, exit code and output of one run; a run past CASE_TIMEOUT has hung (-1)."""
    env = {key: value for key, value in env.items() if value != ""}
    start = time.monotonic()
    try:
        result = subprocess.run(command, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=CASE_TIMEOUT)
        output, code = result.stdout.decode(errors="replace"), result.returncode
    except subprocess.TimeoutExpired as expired:
        output, code = (expired.stdout or b"").decode(errors="replace"), -1
    return time.monotonic() - start, code, output


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def enter_namespaces():
    if os.environ.get("HALVIK_REAL_NETWORK_INSIDE") == "1":
        return
    missing = [tool for tool in ("unshare", "nginx", "tinyproxy", "openssl", "ip")
               if not shutil.which(tool)]
    if os.geteuid() != 0 or missing:
        print("skipped: needs root and " + ", ".join(missing or ["namespaces"]))
        sys.exit(SKIP)
    # A container may refuse new namespaces even to root.
    if subprocess.run(["unshare", "--net", "--mount", "true"],
                      stderr=subprocess.DEVNULL).returncode != 0:
        print("skipped: this machine refuses new network and mount namespaces")
        sys.exit(SKIP)
    env = dict(os.environ, HALVIK_REAL_NETWORK_INSIDE="1")
    arguments = ["unshare", "--net", "--mount", "--propagation", "private",
                 sys.executable, os.path.abspath(__file__)] + sys.argv[1:]
    os.execvpe("unshare", arguments, env)


def private_name_service(work):
    run(["ip", "link", "set", "lo", "up"])
    # Names only from the file: no resolver, mDNS or systemd module asks anyone else.
    with open("/etc/nsswitch.conf") as file:
        switch = "".join(line for line in file if not line.startswith("hosts:"))
    for name, text in (("hosts", HOSTS), ("nsswitch.conf", switch + "hosts: files\n")):
        path = os.path.join(work, name)
        with open(path, "w") as file:
            file.write(text)
        run(["mount", "--bind", path, "/etc/" + name])


def certificates(work):
    ca, key = os.path.join(work, "ca.pem"), os.path.join(work, "ca.key")
    server, server_key = os.path.join(work, "server.pem"), os.path.join(work, "server.key")
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
         "-nodes", "-keyout", key, "-out", ca, "-days", "2", "-subj", "/CN=Halvik Test CA",
         "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign"], **quiet)
    request = os.path.join(work, "server.csr")
    run(["openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
         "-keyout", server_key, "-out", request, "-subj", "/CN=halvik.test"], **quiet)
    extensions = os.path.join(work, "server.ext")
    with open(extensions, "w") as file:
        file.write("subjectAltName=DNS:*.halvik.test,IP:127.0.0.1,IP:::1\n"
                   "extendedKeyUsage=serverAuth\n")
    run(["openssl", "x509", "-req", "-in", request, "-CA", ca, "-CAkey", key,
         "-CAcreateserial", "-out", server, "-days", "2", "-extfile", extensions], **quiet)
    folder = os.path.join(work, "certs")
    os.mkdir(folder)
    shutil.copy(ca, folder)
    return ca, folder, server, server_key


def site(work):
    root = os.path.join(work, "www", "halvikbluetoothmanager")
    os.makedirs(root)
    files = {"Firmware": MANIFEST, "vx-e.img": image(0x3350), "vx-f.img": image(0x3360),
             "Software": SOFTWARE}
    gzip_body = subprocess.run(["gzip", "-c"], input=b"installer " * 5000,
                               stdout=subprocess.PIPE, check=True).stdout
    files["Setup.tar.gz"] = gzip_body
    files["Short.tar.gz"] = gzip_body[: len(gzip_body) - 20]  # whole transfer, cut file
    for name, body in files.items():
        with open(os.path.join(root, name), "wb") as file:
            file.write(body)
    return files


def start_nginx(work, server, key, processes):
    log = os.path.join(work, "nginx-access.log")
    config = os.path.join(work, "nginx.conf")
    portal = ("<!DOCTYPE html><html><head><title>Sign in</title></head><body>"
              "<a href=\"http://portal.halvik.test/login\">Sign in to the network</a>"
              "</body></html>")
    with open(config, "w") as file:
        file.write(f"""
user root;
daemon off;
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/nginx-error.log;
events {{ worker_connections 64; }}
http {{
  access_log {log} combined;
  log_format protocol '$host $server_protocol $request_uri $status';
  access_log {work}/protocol.log protocol;
  client_body_temp_path {work}/body;
  ssl_certificate {server};
  ssl_certificate_key {key};
  default_type application/octet-stream;
  gzip on;
  gzip_types text/plain;
  types {{ text/plain Firmware Software; }}
  server {{
    listen 127.0.0.1:{NGINX_PORT} ssl http2;
    listen [::1]:{NGINX_V6_PORT} ssl http2;
    server_name fw.halvik.test dual.halvik.test v6.halvik.test;
    root {work}/www;
  }}
  server {{
    listen 127.0.0.1:{NGINX_PORT} ssl http2;
    server_name portal.halvik.test;
    location / {{ default_type text/html; return 200 '{portal}'; }}
  }}
  server {{
    listen 127.0.0.1:{NGINX_PORT} ssl http2;
    server_name busy.halvik.test;
    location / {{ add_header Retry-After 120 always; return 503; }}
  }}
}}
""")
    processes.append(subprocess.Popen(["nginx", "-c", config, "-p", work],
                                      stderr=subprocess.DEVNULL))
    return os.path.join(work, "protocol.log")


def start_tinyproxy(work, port, extra, processes):
    config = os.path.join(work, f"tinyproxy-{port}.conf")
    log = os.path.join(work, f"tinyproxy-{port}.log")
    with open(config, "w") as file:
        file.write(f"User root\nGroup root\nPort {port}\nListen 127.0.0.1\nTimeout 30\n"
                   f"LogFile \"{log}\"\nLogLevel Info\nMaxClients 20\n{extra}")
    processes.append(subprocess.Popen(["tinyproxy", "-d", "-c", config],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    return log


def wait_for_ports(ports):
    deadline = time.monotonic() + 10
    for family, address, port in ports:
        while True:
            probe = socket.socket(family, socket.SOCK_STREAM)
            try:
                probe.connect((address, port))
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise RuntimeError(f"nothing listens on {address}:{port}")
                time.sleep(0.05)
            finally:
                probe.close()


def main():
    enter_namespaces()
    cli, probe = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="halvik-real-network-")
    os.chmod(work, 0o755)
    processes = []
    try:
        return run_cases(work, cli, probe, processes)
    finally:
        for process in processes:
            process.terminate()
        for process in processes:
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(work, ignore_errors=True)


def run_cases(work, cli, probe, processes):
    private_name_service(work)
    ca, ca_folder, server, key = certificates(work)
    files = site(work)
    # The IPv6 side of dual.halvik.test: the same port as nginx's IPv4 one, never answering.
    silent = network_faults.SilentIpv6Listener(NGINX_PORT)
    protocols = start_nginx(work, server, key, processes)
    open_log = start_tinyproxy(work, OPEN_PROXY, "", processes)
    start_tinyproxy(work, AUTH_PROXY, "BasicAuth halvik s3cret\n", processes)
    start_tinyproxy(work, DENYING_PROXY, "Allow 10.9.9.9\n", processes)
    cut = network_faults.FaultServer(server, key, files, {"Firmware": "cut", "Setup.tar.gz": "cut"})
    noclose = network_faults.FaultServer(server, key, files, {"Firmware": "noclose"})
    image_cut = network_faults.FaultServer(server, key, files, {"vx-e.img": "cut"})
    wait_for_ports([(socket.AF_INET, "127.0.0.1", p)
                    for p in (NGINX_PORT, OPEN_PROXY, AUTH_PROXY, DENYING_PROXY)] +
                   [(socket.AF_INET6, "::1", NGINX_V6_PORT)])
    assert silent.is_silent(), "the IPv6 listener answered"

    home = os.path.join(work, "home")
    downloads = os.path.join(home, "Downloads")
    os.makedirs(downloads)
    base_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                "LANG": "C.UTF-8", "SSL_CERT_FILE": ca,
                "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", ""),
                "LSAN_OPTIONS": os.environ.get("LSAN_OPTIONS", "") + ":print_suppressions=0",
                "UBSAN_OPTIONS": os.environ.get("UBSAN_OPTIONS", "")}

    def server_url(host, port=NGINX_PORT):
        return f"https://{host}:{port}"

    fw = server_url("fw.halvik.test")
    check = ["--simulate", PRODUCT, "check"]
    update = ["--simulate", PRODUCT, "--virtual-time", "update"]
    proxy_env = {"https_proxy": f"http://127.0.0.1:{DENYING_PROXY}"}
    # name, server, environment, program arguments, exit code, texts the output holds, bound (s)
    cases = [
        ("dual-stack name, IPv6 silent: check", server_url("dual.halvik.test"), {}, check, 0,
         [OFFERED], BOUND),
        ("dual-stack name, IPv6 silent: update", server_url("dual.halvik.test"), {}, update, 0,
         ["Firmware version verified: v1.1.0build2"], BOUND),
        ("HTTP/2 server by name", fw, {}, check, 0, [OFFERED], BOUND),
        ("IPv6-only name", server_url("v6.halvik.test", NGINX_V6_PORT), {}, check, 0,
         [OFFERED], BOUND),
        ("IPv6 literal", server_url("[::1]", NGINX_V6_PORT), {}, check, 0,
         [OFFERED], BOUND),
        ("no_proxy parent domain goes direct", fw, {**proxy_env, "no_proxy": "halvik.test"},
         check, 0, [OFFERED], BOUND),
        ("no_proxy * goes direct", fw, {**proxy_env, "NO_PROXY": "*"}, check, 0,
         [OFFERED], BOUND),
        ("https_proxy without a scheme is used", fw,
         {"https_proxy": f"127.0.0.1:{DENYING_PROXY}"}, check, 1, ["Proxy denied"], BOUND),
        ("all_proxy is used", fw, {"all_proxy": f"http://127.0.0.1:{DENYING_PROXY}"}, check, 1,
         ["Proxy denied"], BOUND),
        ("open proxy", fw, {"HTTPS_PROXY": f"http://127.0.0.1:{OPEN_PROXY}"}, check, 0,
         [OFFERED], BOUND),
        ("proxy with a password, none given", fw,
         {"https_proxy": f"http://127.0.0.1:{AUTH_PROXY}"}, check, 1,
         ["A proxy password is needed (407)."], BOUND),
        ("proxy with a password, given in its URL", fw,
         {"https_proxy": f"http://halvik:s3cret@127.0.0.1:{AUTH_PROXY}"}, check, 0,
         [OFFERED], BOUND),
        ("captive portal: a sign-in page", server_url("portal.halvik.test"), {}, check, 1,
         ["Error: Invalid server response",
          "The server's answer is not a firmware list (a sign-in page?)."], BOUND),
        ("captive portal, --json", server_url("portal.halvik.test"), {},
         ["--simulate", PRODUCT, "check", "--json"], 1,
         ['"case": "invalidServerResponse"',
          '"detail": "The server\'s answer is not a firmware list (a sign-in page?)."'], BOUND),
        ("product not listed", fw, {}, ["--simulate", "0x5410", "check"], 0,
         ["Offered version:   (not on the server)"], BOUND),
        ("manifest cut without a length", server_url("cut.halvik.test", cut.port), {}, check, 1,
         ["The transfer was cut before the end."], BOUND),
        ("TLS server waiting for the client to close",
         server_url("noclose.halvik.test", noclose.port), {}, check, 0,
         [OFFERED], BOUND),
        ("image cut without a length", server_url("image-cut.halvik.test", image_cut.port), {},
         update, 1, ["The transfer was cut before the end."], BOUND),
        ("server busy, Retry-After", server_url("busy.halvik.test"), {}, check, 1,
         ["Error: Server error: 503", "The server is busy (503); try again in 2 minutes."], BOUND),
        ("test CA from SSL_CERT_DIR", fw, {"SSL_CERT_FILE": "", "SSL_CERT_DIR": ca_folder}, check,
         0, [OFFERED], BOUND),
        ("no test CA: the certificate is refused", fw, {"SSL_CERT_FILE": ""}, check, 1,
         ["Error:"], BOUND),
    ]
    installer_cases = [
        # name, installer URL, exit code, texts, file saved
        ("installer cut without a length", f"{server_url('cut.halvik.test', cut.port)}"
         "/halvikbluetoothmanager/Setup.tar.gz", 1, ["The transfer was cut before the end."],
         False),
        (".tar.gz that stops before gzip's end", f"{fw}/halvikbluetoothmanager/Short.tar.gz", 1,
         ["The transfer was cut before the end."], False),
        ("whole installer", f"{fw}/halvikbluetoothmanager/Setup.tar.gz", 0, ["Setup.tar.gz"],
         True),
    ]

    failures = []
    # What a run costs without the network (a sanitizer build starts slowly): the bounds are
    # on the time beyond it.
    startup = min(timed([cli, "--simulate", PRODUCT, "info"], base_env)[0] for _ in range(2))
    print(f"start-up without the network: {startup:.2f} s; 'network' is the time beyond it\n")
    print(f"{'case':48} {'seconds':>7} {'network':>7}  exit  message")

    def report(name, seconds, code, output, expected_code, texts, bound):
        last = [line for line in output.splitlines() if line.strip()]
        message = " / ".join(last[-2:]) if last else ""
        network = max(0.0, seconds - startup)
        print(f"{name:48} {seconds:7.2f} {network:7.2f}  {code:4}  {message}")
        problems = []
        if code != expected_code:
            problems.append(f"exit {code}, expected {expected_code}")
        problems += [f"no \"{text}\"" for text in texts if text not in output]
        if network > bound:
            problems.append(f"took {network:.2f} s beyond start-up, more than {bound} s")
        if problems:
            failures.append(f"{name}: " + "; ".join(problems) + "\n" + output)

    for name, server_address, extra, arguments, code, texts, bound in cases:
        env = dict(base_env, HALVIK_UPDATER_SERVER=server_address)
        env.update(extra)
        seconds, exit_code, output = timed([cli] + arguments, env)
        report(name, seconds, exit_code, output, code, texts, bound)

    for name, url, code, texts, saved in installer_cases:
        seconds, exit_code, output = timed([probe, url, downloads], base_env)
        left = sorted(os.listdir(downloads))
        report(name, seconds, exit_code, output + f"\nleft: {left}", code, texts, BOUND)
        if bool(left) != saved:
            failures.append(f"{name}: Downloads holds {left}")
        for entry in left:
            os.remove(os.path.join(downloads, entry))

    with open(protocols) as file:
        served = file.read()
    print("\nnginx served (host, protocol, path, status):\n" + served)
    if "fw.halvik.test HTTP/2.0" not in served:
        failures.append("nginx never answered fw.halvik.test over HTTP/2:\n" + served)
    with open(open_log) as file:
        if "fw.halvik.test" not in file.read():
            failures.append("the open proxy never carried a request")

    for failure in failures:
        print("\nFAILED " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
