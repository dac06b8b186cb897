#!/usr/bin/python3
"""A long run of torix-gateway with four torix-sim sensors, JSON and Sparkplug
B on a real mosquitto and a PLC polling the Modbus server, and what it shows:
no frame missing from the JSON seq, Sparkplug seq gap-free modulo 256, the
gateway's resident memory and descriptors over time, and the rates. The
frame rate is given against a bare torix-cli reading its own simulated
sensor in the same run, on the same machine.

  bench/plant_protocols_soak.py [SECONDS] [BUILD_BIN]   (600 s, build/bin)
"""

import json
import os
import subprocess
import sys
import threading
import time

SECONDS = float(sys.argv[1]) if len(sys.argv) > 1 else 600
os.environ.setdefault("TORIX_BIN_DIR", os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                      os.path.join(os.path.dirname(__file__), "..", "build", "bin")))
BIN = os.environ["TORIX_BIN_DIR"]
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "plant"))
from plant_rig import ModbusClient, Rig, Subscriber, modbus_port  # noqa: E402
SENSORS = 4


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(next(l for l in f if l.startswith("VmRSS")).split()[1])


def fds(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def bare_rate(rig, name):
    """Frames a second torix-cli takes from a simulated sensor of its own."""
    sim = rig.sensor(name)
    start = time.monotonic()
    out = subprocess.run([BIN + "/torix-cli", "--tcp", sim.address, "measure", "--count", "3000",
                          "--interval", "0"], capture_output=True, check=True).stdout
    rate = (len(out.splitlines()) - 1) / (time.monotonic() - start)
    sim.stop()
    return rate


def main():
    rig = Rig()
    subscribers = []
    try:
        broker = rig.broker()
        sims = [rig.sensor(f"line{i}") for i in range(1, SENSORS + 1)]
        reference_before = bare_rate(rig, "reference-before")
        config = (f'[BROKER]\nHOST = "127.0.0.1"\nPORT = {broker.port}\nPAYLOAD = "json,sparkplug"\n'
                  f'[GATEWAY]\nSTATE DIR = "{rig.path("state")}"\n'
                  f'[MODBUS]\nLISTEN = "127.0.0.1:0"\n')
        for i, sim in enumerate(sims, 1):
            config += f'[SENSOR line{i}]\nADDRESS = "{sim.address}"\nSTATISTICS INTERVAL = 10\n'
        json_sub = Subscriber(broker.port, "torix/+/measurement")
        spb_sub = Subscriber(broker.port, "spBv1.0/#")
        subscribers += [json_sub, spb_sub]
        gateway = rig.gateway(config)
        port = modbus_port(gateway)
        pid = gateway.proc.pid

        reads = [0]
        stop = threading.Event()
        def plc():
            c = ModbusClient(port)
            while not stop.is_set():
                for s in range(SENSORS):
                    c.read(4, 100 * s, 16)
                    reads[0] += 1
                time.sleep(0.01)  # a PLC cycle of 10 ms
            c.close()
        poller = threading.Thread(target=plc)
        poller.start()

        samples = []
        start = time.monotonic()
        while time.monotonic() - start < SECONDS:
            time.sleep(min(30, SECONDS / 10))
            samples.append((round(time.monotonic() - start), rss_kb(pid), fds(pid)))
            print("t=%4d s  rss=%6d kB  fds=%d  json=%d  sparkplug=%d  modbus reads=%d" %
                  (samples[-1] + (len(json_sub.messages), len(spb_sub.messages), reads[0])),
                  flush=True)
        elapsed = time.monotonic() - start
        stop.set()
        poller.join()
        reference_after = bare_rate(rig, "reference-after")

        missing = 0
        frames = 0
        for i in range(1, SENSORS + 1):
            seqs = sorted(json.loads(p)["seq"] for t, p in json_sub.taken(f"torix/line{i}/measurement"))
            frames += len(seqs)
            missing += (seqs[-1] - seqs[0] + 1) - len(seqs)
        gaps = 0
        for i in range(1, SENSORS + 1):
            last = None
            for topic, raw in spb_sub.taken():
                if not topic.endswith(f"/line{i}") or "/NDEATH/" in topic:
                    continue
                seq = raw_seq(raw)
                if "/NBIRTH/" in topic:
                    last = seq
                    continue
                if last is not None and seq != (last + 1) % 256:
                    gaps += 1
                last = seq
        rate = frames / elapsed / SENSORS
        reference = (reference_before + reference_after) / 2
        print(f"\n{elapsed:.0f} s, {SENSORS} sensors: {frames} frames over JSON, "
              f"missing seq {missing}; Sparkplug messages {len(spb_sub.messages)}, seq gaps {gaps}")
        print(f"frames/s per sensor {rate:.0f}; bare torix-cli {reference_before:.0f} before, "
              f"{reference_after:.0f} after; ratio {rate / reference:.2f}")
        print(f"Modbus reads {reads[0]} ({reads[0] / elapsed:.0f}/s)")
        first = samples[min(1, len(samples) - 1)]
        print(f"resident {samples[0][1]} kB at {samples[0][0]} s, {first[1]} kB at {first[0]} s, "
              f"{samples[-1][1]} kB at the end; descriptors {samples[0][2]} .. {samples[-1][2]}")
        return 0 if missing == 0 and gaps == 0 else 1
    finally:
        for s in subscribers:
            s.close()
        rig.close()


def raw_seq(raw):
    # Field 3 (seq) of the payload, a varint; the payload is small enough to scan.
    i = 0
    while i < len(raw):
        key = raw[i]
        i += 1
        field, wire = key >> 3, key & 7
        if wire == 0:
            v, shift = 0, 0
            while True:
                b = raw[i]
                i += 1
                v |= (b & 0x7F) << shift
                shift += 7
                if not b & 0x80:
                    break
            if field == 3:
                return v
        elif wire == 2:
            n, shift = 0, 0
            while True:
                b = raw[i]
                i += 1
                n |= (b & 0x7F) << shift
                shift += 7
                if not b & 0x80:
                    break
            i += n
        elif wire == 1:
            i += 8
        elif wire == 5:
            i += 4
        else:
            return None
    return None


if __name__ == "__main__":
    sys.exit(main())
