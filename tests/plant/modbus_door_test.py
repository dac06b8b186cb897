"""torix-gateway's Modbus TCP server against a raw-frame Modbus client, a real
mosquitto and real torix-sim sensors: the registers hold what MQTT published
for the same frame, in either word order; unmapped and refused requests get
their exceptions; a write reaches the sensor; clients that never read, send
garbage or come twenty at once neither crash the gateway nor stall its
sensors; an offline sensor keeps its values with a growing age."""

import json
import os
import signal
import socket
import struct
import threading
import time
import unittest

from plant_rig import (ModbusClient, Rig, Subscriber, eventually, f32, modbus_port, s32, u32)


class ModbusDoorTest(unittest.TestCase):
    def setUp(self):
        self.rig = Rig()
        self.broker = self.rig.broker()
        self.line1 = self.rig.sensor("line1")
        self.line2 = self.rig.sensor("line2")
        self.subscriber = Subscriber(self.broker.port, "torix/#")

    def tearDown(self):
        self.subscriber.close()
        self.rig.close()

    def config(self, word_order="high first", line2="MODBUS BASE = 40\nMODBUS WRITE = true\n"):
        # A state folder of the test's own: the default one is the installed
        # service's, and tests running side by side would share it.
        return (f'[BROKER]\nHOST = "127.0.0.1"\nPORT = {self.broker.port}\n'
                f'[GATEWAY]\nSTATE DIR = "{self.rig.path("state")}"\n'
                f'[MODBUS]\nLISTEN = "127.0.0.1:0"\nUNIT ID = 3\nWORD ORDER = "{word_order}"\n'
                f'[SENSOR line1]\nADDRESS = "{self.line1.address}"\nSTATISTICS INTERVAL = 0\n'
                f'[SENSOR line2]\nADDRESS = "{self.line2.address}"\nSTATISTICS INTERVAL = 0\n'
                + line2)

    def start(self, **kw):
        self.gateway = self.rig.gateway(self.config(**kw))
        port = modbus_port(self.gateway)
        self.assertIsNotNone(port, self.gateway.text())
        self.port = port
        for name in ("line1", "line2"):
            self.assertTrue(eventually(lambda: self.published(name)), self.gateway.text())
        return port

    def published(self, sensor):
        """The JSON measurements of a sensor by seq."""
        return {m["seq"]: m for m in (json.loads(p) for t, p in
                                      self.subscriber.taken(f"torix/{sensor}/measurement"))}

    def identity(self, sensor):
        msgs = self.subscriber.taken(f"torix/{sensor}/identity")
        return json.loads(msgs[-1][1]) if msgs else None

    def check_block_matches_mqtt(self, client, base, sensor, low_first):
        regs = client.read(4, base, 16)
        self.assertIsInstance(regs, list, regs)
        seq = u32(regs[6:8], low_first)
        message = eventually(lambda: self.published(sensor).get(seq), 5)
        self.assertIsNotNone(message, f"no MQTT message with seq {seq}")
        self.assertEqual(s32(regs[0:2], low_first), round(message["value_mm"] * 1000))
        self.assertAlmostEqual(f32(regs[2:4], low_first), message["value_mm"], places=4)
        self.assertEqual(regs[4], 1 if message["verdict"] == "in" else 2)
        self.assertEqual(regs[5], 1)  # online
        self.assertEqual(regs[8:12], [message["left_edge"], message["right_edge"],
                                      message["edges"], message["inputs"]])
        self.assertLess(u32(regs[12:14], low_first), 5000)  # age in ms
        self.assertEqual(u32(regs[14:16], low_first), self.identity(sensor)["serial_number"])
        return seq

    def test_registers_equal_what_mqtt_published_in_either_word_order(self):
        port = self.start()
        client = ModbusClient(port, unit=3)
        for base, sensor in ((0, "line1"), (40, "line2")):
            first = self.check_block_matches_mqtt(client, base, sensor, low_first=False)
            time.sleep(0.1)
            later = self.check_block_matches_mqtt(client, base, sensor, low_first=False)
            self.assertGreater(later, first, "the frame counter moves on")
        # A read of part of a block starts where it is asked to.
        self.assertEqual(len(client.read(4, 40 + 6, 2)), 2)
        client.close()

        # SIGHUP with the other word order: a new server, every sensor
        # started again on it.
        with open(self.gateway.config + ".new", "w") as f:
            f.write(self.config(word_order="low first"))
        os.replace(self.gateway.config + ".new", self.gateway.config)
        self.gateway.send(signal.SIGHUP)
        port = modbus_port(self.gateway, 2)  # once the old sensors have ended
        self.assertIsNotNone(port, self.gateway.text())
        with self.subscriber.lock:  # the restarted sensors count their frames from 1 again
            self.subscriber.messages.clear()
        for name in ("line1", "line2"):
            self.assertTrue(eventually(lambda: self.published(name)), self.gateway.text())
        client = ModbusClient(port, unit=3)
        self.check_block_matches_mqtt(client, 0, "line1", low_first=True)
        # The frame counter, read with the word order the PLC was told, is
        # one the gateway published: the other order gives no such seq.
        regs = client.read(4, 0, 16)
        self.assertNotIn(u32(regs[6:8], low_first=False), self.published("line1"))
        client.close()

    def test_exceptions_and_a_write_that_reaches_the_sensor(self):
        port = self.start()
        client = ModbusClient(port, unit=3)
        cases = [
            ("input register past the block", lambda: client.read(4, 17, 1), 2),
            ("read across the end of a block", lambda: client.read(4, 10, 8), 2),
            ("between the blocks", lambda: client.read(4, 30, 1), 2),
            ("holding register past the three", lambda: client.read(3, 3, 1), 2),
            ("no registers", lambda: client.read(4, 0, 0), 3),
            ("more than 125 registers", lambda: client.read(4, 0, 126), 3),
            ("coils", lambda: client.read(1, 0, 1), 1),
            ("write to a read-only sensor", lambda: client.write(0, [500]), 2),
            ("write past the holding registers", lambda: client.write(42, [10, 10]), 2),
            ("setpoint beyond the pixel line", lambda: client.write(40, [5000]), 3),
            ("setpoint 0", lambda: client.write(40, [0]), 3),
            # The simulated sensor's housing controls are on (hardware mode 1):
            # the window dims the tolerance edits then.
            ("tolerance not set by hand", lambda: client.write(41, [50]), 4),
        ]
        for name, call, code in cases:
            with self.subTest(name):
                self.assertEqual(call(), code)

        before = client.read(3, 40, 3)
        self.assertEqual(before[0], max(self.published("line2").values(),
                                        key=lambda m: m["seq"])["setpoint"])
        self.assertIsNone(client.write(40, [600]))
        self.assertEqual(client.read(3, 40, 3), [600] + before[1:])
        # The sensor takes it: its own frames bring the new setpoint back.
        self.assertTrue(eventually(lambda: any(
            m["setpoint"] == 600 for m in self.published("line2").values())),
            self.gateway.text())
        self.assertIn("setpoint 600", self.gateway.text())
        client.close()

    def test_misbehaving_clients_neither_crash_the_gateway_nor_stall_the_sensors(self):
        port = self.start()
        # A client that asks and asks and never reads an answer.
        greedy = socket.create_connection(("127.0.0.1", port))
        greedy.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        request = struct.pack(">HHHBBHH", 1, 0, 6, 3, 4, 0, 16)
        greedy.setblocking(False)
        sent = 0
        try:
            for _ in range(200000):
                sent += greedy.send(request * 64)
        except (BlockingIOError, ConnectionError):
            pass
        # Malformed frames, each on a connection of its own.
        malformed = [
            b"\x00\x01\x00\x00\x00\x00\x03",                    # length 0
            b"\x00\x01\x00\x00\xff\xff\x03\x04",                # length beyond any frame
            b"\x00\x01\x00\x07\x00\x06\x03\x04\x00\x00\x00\x10",  # not protocol 0
            b"\x00\x01\x00\x00\x00\x03\x03\x04\x00",            # PDU cut short
            b"\x00\x01\x00\x00\x00\x02\x03\x10",                # write with no data
            b"GET / HTTP/1.1\r\nHost: x\r\n\r\n",
            b"\x00\x01\x00\x00\x00\x06\x03",                    # header, then silence
        ]
        bad = []
        for frame in malformed:
            s = socket.create_connection(("127.0.0.1", port))
            s.sendall(frame)
            bad.append(s)

        # Twenty clients at once, each reading both blocks ten times.
        results = []
        def reader():
            c = ModbusClient(port, unit=3)
            seqs = []
            for _ in range(10):
                a = c.read(4, 0, 16)
                b = c.read(4, 40, 16)
                seqs.append((u32(a[6:8]), u32(b[6:8])))
            c.close()
            results.append(seqs)
        threads = [threading.Thread(target=reader) for _ in range(20)]
        seq_before = max(self.published("line1"))
        for t in threads:
            t.start()
        for t in threads:
            t.join(30)
        self.assertEqual(len(results), 20, self.gateway.text())
        for seqs in results:
            self.assertEqual(seqs, sorted(seqs), "a client's frames never go back")

        # The sensors went on the whole time, frame after frame.
        self.assertTrue(eventually(lambda: max(self.published("line1")) > seq_before + 200))
        for sensor in ("line1", "line2"):
            seqs = sorted(self.published(sensor))
            self.assertEqual(seqs, list(range(seqs[0], seqs[0] + len(seqs))), sensor)
        self.assertEqual(self.gateway.proc.poll(), None, self.gateway.text())
        # The one that never read is let go; the server still answers.
        self.assertTrue(eventually(lambda: "reads no answers" in self.gateway.text(), 10),
                        self.gateway.text())
        client = ModbusClient(port, unit=3)
        self.assertIsInstance(client.read(4, 0, 16), list)
        client.close()
        greedy.close()
        for s in bad:
            s.close()

    def test_an_offline_sensor_keeps_its_values_with_a_growing_age(self):
        port = self.start()
        client = ModbusClient(port, unit=3)
        self.line1.stop(signal.SIGKILL)
        offline = eventually(lambda: (lambda r: r if r[5] == 0 else None)(client.read(4, 0, 16)))
        self.assertIsNotNone(offline, self.gateway.text())
        last = max(self.published("line1"))
        self.assertEqual(u32(offline[6:8]), last, "the last frame stays")
        self.assertEqual(u32(offline[14:16]), self.identity("line1")["serial_number"])
        time.sleep(0.5)
        later = client.read(4, 0, 16)
        self.assertEqual(later[:12], offline[:12])
        self.assertGreaterEqual(u32(later[12:14]) - u32(offline[12:14]), 400)
        # The other sensor is untouched by it.
        self.assertEqual(client.read(4, 40, 16)[5], 1)
        # A write to a sensor that is not there is refused.
        self.assertEqual(client.write(0, [500]), 2)  # read-only anyway
        client.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
