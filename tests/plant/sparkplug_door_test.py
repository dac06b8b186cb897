"""torix-gateway as Sparkplug B edge nodes against a real mosquitto and real
torix-sim sensors, decoded with protobuf's own Python runtime from the
schema compiled by protoc: the birth comes first with seq 0 and the bdSeq of
the will, data follows gap-free modulo 256 with the JSON side's values, a
rebirth command brings a new birth, kill -9 brings the death certificate,
a restart counts bdSeq on from the state folder, and records taken while the
broker was away come after the next birth marked historical."""

import json
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.environ["TORIX_SPARKPLUG_PY"])
import sparkplug_payload_pb2  # noqa: E402  (made by protoc in the test build)

from plant_rig import Rig, Subscriber, eventually, publish  # noqa: E402

Payload = sparkplug_payload_pb2.Payload
GROUP = "hall3"


def decode(raw):
    p = Payload()
    p.ParseFromString(raw)
    return p


def value(metric):
    kind = metric.WhichOneof("value")
    return None if kind is None else getattr(metric, kind)


class SparkplugDoorTest(unittest.TestCase):
    def setUp(self):
        self.rig = Rig()
        self.broker = self.rig.broker()
        self.line1 = self.rig.sensor("line1")
        self.line2 = self.rig.sensor("line2")
        self.spb = Subscriber(self.broker.port, "spBv1.0/#")
        self.json = Subscriber(self.broker.port, "torix/#")

    def tearDown(self):
        self.spb.close()
        self.json.close()
        self.rig.close()

    def config(self, payload="json,sparkplug"):
        return (f'[BROKER]\nHOST = "127.0.0.1"\nPORT = {self.broker.port}\n'
                f'PAYLOAD = "{payload}"\nGROUP ID = "{GROUP}"\n'
                f'[GATEWAY]\nSTATE DIR = "{self.rig.path("state")}"\n'
                f'[SENSOR line1]\nADDRESS = "{self.line1.address}"\nSTATISTICS INTERVAL = 1\n'
                f'[SENSOR line2]\nADDRESS = "{self.line2.address}"\nEDGE NODE ID = "gauge-2"\n')

    def node(self, node):
        """(kind, payload) of one edge node's messages, oldest first."""
        out = []
        for topic, raw in self.spb.taken():
            parts = topic.split("/")
            if parts[1] == GROUP and parts[3] == node:
                out.append((parts[2], decode(raw)))
        return out

    def births(self, node):
        return [p for kind, p in self.node(node) if kind == "NBIRTH"]

    @staticmethod
    def bdseq(payload):
        return next(value(m) for m in payload.metrics if m.name == "bdSeq")

    def check_sequence(self, node):
        """Every NBIRTH has seq 0 and each later message the next seq mod 256."""
        messages = [(k, p) for k, p in self.node(node) if k in ("NBIRTH", "NDATA")]
        self.assertEqual(messages[0][0], "NBIRTH", "the birth comes first")
        for (_, before), (kind, after) in zip(messages, messages[1:]):
            expected = 0 if kind == "NBIRTH" else (before.seq + 1) % 256
            self.assertEqual(after.seq, expected, f"{kind} after seq {before.seq}")

    def test_birth_data_rebirth_and_death(self):
        gateway = self.rig.gateway(self.config())
        # Past one wrap of seq on both nodes.
        for node in ("line1", "gauge-2"):
            self.assertTrue(eventually(lambda: len(self.node(node)) > 600, 20),
                            gateway.text())
        birth = self.births("line1")[0]
        self.assertEqual(birth.seq, 0)
        names = {m.name: m for m in birth.metrics}
        for name in ("bdSeq", "Node Control/Rebirth", "Measurement/Value mm",
                     "Measurement/Value px", "Measurement/Left Edge px", "Measurement/Edges",
                     "Measurement/Verdict", "Measurement/Setpoint px", "Measurement/Lower Limit px",
                     "Measurement/Upper Limit px", "Measurement/Scan Rate Hz", "Measurement/Inputs",
                     "Statistics/Mean px", "Statistics/Cpk", "Identity/Serial Number",
                     "Identity/Firmware"):
            self.assertIn(name, names)
        for name, m in names.items():
            if name != "bdSeq":
                self.assertTrue(m.HasField("alias") and m.HasField("datatype"), name)
        self.assertEqual(value(names["Node Control/Rebirth"]), False)
        aliases = {m.alias: m.name for m in birth.metrics if m.HasField("alias")}
        self.assertEqual(len(aliases), len(birth.metrics) - 1, "one alias a metric")

        data = [p for k, p in self.node("line1") if k == "NDATA"]
        for p in data:
            for m in p.metrics:
                self.assertFalse(m.name, "data goes by alias only")
                self.assertIn(m.alias, aliases)
        self.check_sequence("line1")
        self.check_sequence("gauge-2")

        # The values equal the JSON side's for the same frame.
        by_seq = {}
        for _, raw in self.json.taken("torix/line1/measurement"):
            m = json.loads(raw)
            by_seq[m["seq"]] = m
        compared = 0
        for p in data:
            metrics = {aliases[m.alias]: value(m) for m in p.metrics}
            if "Measurement/Frame" not in metrics or metrics["Measurement/Frame"] not in by_seq:
                continue
            j = by_seq[metrics["Measurement/Frame"]]
            self.assertEqual(metrics["Measurement/Value mm"], j["value_mm"])
            self.assertEqual(metrics["Measurement/Value px"], j["value_px"])
            self.assertEqual(metrics["Measurement/Left Edge px"], j["left_edge"])
            self.assertEqual(metrics["Measurement/Right Edge px"], j["right_edge"])
            self.assertEqual(metrics["Measurement/Edges"], j["edges"])
            self.assertEqual(metrics["Measurement/Verdict"], j["verdict"])
            self.assertEqual(metrics["Measurement/Setpoint px"], j["setpoint"])
            self.assertEqual(metrics["Measurement/Scan Rate Hz"], j["scan_rate_hz"])
            self.assertEqual(metrics["Measurement/Inputs"], j["inputs"])
            compared += 1
        self.assertGreater(compared, 300)
        # Statistics come as data too, with the JSON side's figures.
        self.assertTrue(eventually(lambda: self.json.taken("torix/line1/statistics"), 5))
        stats_alias = next(a for a, n in aliases.items() if n == "Statistics/Mean px")
        self.assertTrue(eventually(lambda: any(
            m.alias == stats_alias for k, p in self.node("line1") if k == "NDATA"
            for m in p.metrics), 5))

        # A host asks for a rebirth: a new birth with seq 0 and the same bdSeq.
        first_bdseq = self.bdseq(birth)
        command = Payload()
        command.timestamp = int(time.time() * 1000)
        rebirth = command.metrics.add()
        rebirth.name = "Node Control/Rebirth"
        rebirth.datatype = 11
        rebirth.boolean_value = True
        publish(self.broker.port, f"spBv1.0/{GROUP}/NCMD/line1", command.SerializeToString())
        self.assertTrue(eventually(lambda: len(self.births("line1")) == 2), gateway.text())
        self.assertEqual(self.births("line1")[1].seq, 0)
        self.assertEqual(self.bdseq(self.births("line1")[1]), first_bdseq)
        self.assertEqual(len(self.births("gauge-2")), 1, "the other node is not reborn")
        time.sleep(0.3)
        self.check_sequence("line1")

        # kill -9: the broker gives out each node's will, its bdSeq the birth's.
        gateway.stop(signal.SIGKILL)
        for node in ("line1", "gauge-2"):
            deaths = eventually(lambda: [p for k, p in self.node(node) if k == "NDEATH"], 10)
            self.assertTrue(deaths, node)
            self.assertEqual(self.bdseq(deaths[0]), self.bdseq(self.births(node)[0]), node)

        # Started again, each node counts bdSeq on from the state folder.
        again = self.rig.gateway(self.config(), "gateway-again")
        self.assertTrue(eventually(lambda: len(self.births("line1")) == 3), again.text())
        self.assertEqual(self.bdseq(self.births("line1")[2]), (first_bdseq + 1) % 256)
        # A clean end says the death itself, as the will stays with the broker.
        self.assertEqual(again.stop(signal.SIGTERM), 0)
        deaths = [p for k, p in self.node("line1") if k == "NDEATH"]
        self.assertEqual(len(deaths), 2)
        self.assertEqual(self.bdseq(deaths[1]), (first_bdseq + 1) % 256)

    def test_records_taken_while_the_broker_was_away_follow_the_birth_as_history(self):
        gateway = self.rig.gateway(self.config(payload="sparkplug"))
        self.assertTrue(eventually(lambda: len(self.node("line1")) > 50, 10), gateway.text())
        self.assertEqual(self.json.taken(), [], "no JSON when PAYLOAD leaves it out")
        port = self.broker.port
        self.broker.stop()
        time.sleep(0.3)  # what the old subscriber still had coming
        seen = [value(m) for k, p in self.node("line1") for m in p.metrics
                if m.alias == 4 and value(m) is not None]
        self.spb.close()
        self.json.close()
        time.sleep(1.0)
        self.broker = self.rig.broker(port)
        self.spb = Subscriber(port, "spBv1.0/#")
        self.json = Subscriber(port, "torix/#")
        self.assertTrue(eventually(lambda: self.births("line1"), 15), gateway.text())

        def frames():
            historical, live = [], []
            for kind, p in self.node("line1")[1:]:
                for m in p.metrics:
                    if m.alias == 4 and value(m) is not None:  # Measurement/Frame
                        (historical if m.is_historical else live).append(value(m))
            return (historical, live) if live else None
        taken = eventually(frames, 15)
        self.assertTrue(taken, gateway.text())
        historical, live = taken
        messages = self.node("line1")
        self.assertEqual(messages[0][0], "NBIRTH")
        self.check_sequence("line1")
        self.assertGreater(len(historical), 10, "frames of the second away")
        self.assertTrue(live)
        # History first, frames in the order taken, none missing, then live.
        frames = historical + live
        self.assertEqual(frames, list(range(frames[0], frames[0] + len(frames))))
        # Between what came before the broker went and the history, at most
        # the window of messages the MQTT library had in hand: at QoS 0 they
        # go with the connection.
        self.assertGreater(frames[0], max(seen))
        self.assertLessEqual(frames[0] - max(seen) - 1, 20)


if __name__ == "__main__":
    unittest.main(verbosity=2)
