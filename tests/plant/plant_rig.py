"""Real processes for the plant-protocol tests: a mosquitto broker on a free
loopback port, torix-sim sensors, the torix-gateway program, a subscriber
(mosquitto_sub) that keeps every message with its payload, and a Modbus TCP
client speaking raw frames, so nothing of the gateway's own code decodes
what the gateway sends."""

import atexit
import os
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time

BIN = os.environ["TORIX_BIN_DIR"]
BROKER = "/usr/sbin/mosquitto"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def eventually(check, seconds=10.0):
    """The value of check() once it is true, or None after `seconds`."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.02)
    return None


def wait_for_port(port, seconds=5.0):
    def accepts():
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return True
        except OSError:
            return False
    return eventually(accepts, seconds)


class Process:
    """A child process with its output in a file; killed at the end."""

    def __init__(self, words, log):
        self.log = log
        self.proc = subprocess.Popen(words, stdout=open(log, "ab"), stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL)

    def text(self):
        with open(self.log, "rb") as f:
            return f.read().decode(errors="replace")

    def send(self, sig):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)

    def stop(self, sig=signal.SIGTERM, seconds=10):
        self.send(sig)
        try:
            return self.proc.wait(seconds)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return self.proc.wait()


class Rig:
    """A folder of its own and whatever the test starts in it."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="torix-plant-")
        os.chmod(self.dir, 0o755)
        self.processes = []
        # Whatever ends the test, nothing it started outlives it.
        atexit.register(self.close)

    def close(self):
        for p in reversed(self.processes):
            p.stop(signal.SIGKILL, 5)
        self.processes = []
        subprocess.run(["rm", "-rf", self.dir], check=False)

    def path(self, name):
        return os.path.join(self.dir, name)

    def start(self, words, name):
        p = Process(words, self.path(name + ".log"))
        self.processes.append(p)
        return p

    def broker(self, port=None):
        port = port or free_port()
        conf = self.path("mosquitto.conf")
        with open(conf, "w") as f:
            f.write(f"listener {port} 127.0.0.1\nallow_anonymous true\npersistence false\n")
        p = self.start([BROKER, "-c", conf], "mosquitto")
        assert wait_for_port(port), "the broker does not listen"
        p.port = port
        return p

    def sensor(self, name, *options):
        p = self.start([BIN + "/torix-sim", "--port", "0", *options], name)
        line = eventually(lambda: next((l for l in p.text().splitlines()
                                        if l.startswith("listening on ")), None), 5)
        assert line, "torix-sim did not start"
        p.address = line.split()[-1]
        return p

    def gateway(self, config_text, name="gateway"):
        config = self.path(name + ".ini")
        with open(config + ".new", "w") as f:
            f.write(config_text)
        os.replace(config + ".new", config)
        p = self.start([BIN + "/torix-gateway", "--config", config], name)
        p.config = config
        return p


def modbus_port(gateway, nth=1):
    """The port the gateway's Modbus server says it listens on, the nth time."""
    def port():
        lines = [l for l in gateway.text().splitlines() if "Modbus server listening on " in l]
        if len(lines) < nth:
            return None
        return int(lines[nth - 1].split("listening on ")[1].split(",")[0].rsplit(":", 1)[1])
    return eventually(port, 10)


class Subscriber:
    """mosquitto_sub on a topic filter: every message as (topic, bytes)."""

    def __init__(self, port, topic):
        self.proc = subprocess.Popen(
            ["mosquitto_sub", "-p", str(port), "-t", topic, "-q", "1", "-F", "%t %x"],
            stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        self.messages = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        # mosquitto_sub says nothing once subscribed: give it the time to.
        time.sleep(0.3)

    def _read(self):
        for line in self.proc.stdout:
            topic, _, hexed = line.decode().rstrip("\n").partition(" ")
            with self.lock:
                self.messages.append((topic, bytes.fromhex(hexed)))

    def taken(self, topic=None):
        with self.lock:
            return [m for m in self.messages if topic is None or m[0] == topic]

    def close(self):
        self.proc.kill()
        self.proc.wait()


def publish(port, topic, payload):
    subprocess.run(["mosquitto_pub", "-p", str(port), "-t", topic, "-q", "1", "-s"],
                   input=payload, check=True, timeout=10)


class ModbusClient:
    """Modbus TCP from raw frames: MBAP header, then the PDU."""

    def __init__(self, port, unit=1, timeout=5.0):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.unit = unit
        self.tid = 0

    def close(self):
        self.sock.close()

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise ConnectionError("closed by the server")
            data += chunk
        return data

    def request(self, pdu):
        """The answer's PDU: function code first; an exception has bit 7 set."""
        self.tid = (self.tid + 1) % 65536
        self.sock.sendall(struct.pack(">HHHB", self.tid, 0, len(pdu) + 1, self.unit) + pdu)
        tid, proto, length, unit = struct.unpack(">HHHB", self._read(7))
        assert (tid, proto, unit) == (self.tid, 0, self.unit), (tid, proto, unit)
        return self._read(length - 1)

    def read(self, function, address, count):
        """Registers, or the exception code as an int."""
        answer = self.request(struct.pack(">BHH", function, address, count))
        if answer[0] & 0x80:
            return answer[1]
        assert answer[0] == function and answer[1] == 2 * count, answer.hex()
        return list(struct.unpack(f">{count}H", answer[2:]))

    def write(self, address, values):
        """None when taken, else the exception code."""
        if len(values) == 1:
            pdu = struct.pack(">BHH", 6, address, values[0])
        else:
            pdu = struct.pack(f">BHHB{len(values)}H", 16, address, len(values),
                              2 * len(values), *values)
        answer = self.request(pdu)
        return answer[1] if answer[0] & 0x80 else None


def u32(words, low_first=False):
    high, low = (words[1], words[0]) if low_first else (words[0], words[1])
    return (high << 16) | low


def s32(words, low_first=False):
    v = u32(words, low_first)
    return v - (1 << 32) if v & 0x80000000 else v


def f32(words, low_first=False):
    return struct.unpack(">f", struct.pack(">I", u32(words, low_first)))[0]
