// The Sparkplug side's own parts: a payload survives encoding and decoding
// with every kind of value, a rebirth command is told from others, and the
// bdSeq kept in the state folder counts on across restarts, wraps at 256
// and survives a folder or file it cannot use.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <filesystem>
#include <fstream>

#include "gateway/broker_rig.h"
#include "gateway/sparkplug_bdseq.h"
#include "gateway/sparkplug_metrics.h"

namespace torix::gateway {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// Drives the Sparkplug code directly, with no broker: messages go through the encoder and back,
// metric lists are built from a node state, and a bdSeq store works on real files in a temporary
// folder. The codec and metrics tests are pure calls that share nothing. The bdSeq tests let
// several stores follow one another on the same file, so what one store wrote, or a text planted
// in between, decides the next store's first number. Their log sink collects the warnings, whose
// number is part of what is checked.
TEST(SparkplugCodecTest, EveryKindOfValueComesBackAsItWent) {
  SparkplugMessage m;
  m.timestampMs = 1767225600123;
  m.seq = 255;
  // The argument's type picks the alternative the value holds, so the calls spell out int64_t,
  // uint64_t and std::string.
  auto metric = [](std::string name, uint64_t alias, SparkplugType type, auto value) {
    SparkplugMetric x;
    x.name = std::move(name);
    x.alias = alias;
    x.type = type;
    x.value = value;
    x.timestampMs = 42;
    return x;
  };
  m.metrics = {metric("a", 1, SparkplugType::Int32, int64_t{-5}),
               metric("b", 2, SparkplugType::UInt64, uint64_t{1} << 40),
               metric("c", 3, SparkplugType::Double, 0.1),
               metric("d", 4, SparkplugType::String, std::string("zwölf")),
               metric("e", 5, SparkplugType::Boolean, true),
               metric("f", 6, SparkplugType::Double, std::monostate{})};
  // Only one metric is marked, so the comparison below notices a flag that is dropped as well as
  // one that spreads to its neighbours.
  m.metrics[2].historical = true;
  for (bool withNames : {true, false}) {
    const auto back = DecodeSparkplug(EncodeSparkplug(m, withNames));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->timestampMs, m.timestampMs);
    EXPECT_EQ(back->seq, m.seq);
    ASSERT_EQ(back->metrics.size(), m.metrics.size());
    for (size_t i = 0; i < m.metrics.size(); ++i) {
      // Without names a metric comes back with an empty name, and the alias alone tells which one
      // it is.
      EXPECT_EQ(back->metrics[i].name, withNames ? m.metrics[i].name : "");
      EXPECT_EQ(back->metrics[i].alias, m.metrics[i].alias);
      // The null metric at index 5 is compared here too: its type must survive although it has no
      // value.
      EXPECT_EQ(back->metrics[i].type, m.metrics[i].type);
      EXPECT_EQ(back->metrics[i].historical, m.metrics[i].historical);
    }
    // Int32 travels as its two's complement in 32 bits.
    EXPECT_EQ(std::get<uint64_t>(back->metrics[0].value), 0xFFFFFFFBu);
    EXPECT_EQ(std::get<uint64_t>(back->metrics[1].value), uint64_t{1} << 40);
    // Compared exactly: a trip through a 32-bit float would give about 0.100000001 and fail.
    EXPECT_EQ(std::get<double>(back->metrics[2].value), 0.1);
    EXPECT_EQ(std::get<std::string>(back->metrics[3].value), "zwölf");
    EXPECT_EQ(std::get<bool>(back->metrics[4].value), true);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(back->metrics[5].value));
  }
  // Each 0xff byte announces that another follows, so the input ends inside its first number; the
  // decoder must return empty, not a partial message.
  EXPECT_FALSE(DecodeSparkplug(QByteArray("\xff\xff\xff", 3)));
}

// A birth has to name the guard metrics before there is any guard result, because later data
// refers to them by alias only. The test therefore builds one birth without a record and one with
// it.
TEST(SparkplugMetricsTest, TheGuardIsBornNullAndThenCarriesItsStatusAndFields) {
  auto find = [](const std::vector<SparkplugMetric>& metrics, const std::string& name) {
    for (const SparkplugMetric& m : metrics) {
      if (m.name == name) return m;
    }
    // ADD_FAILURE records the failure and goes on, which a lambda that returns a value needs;
    // ASSERT macros return void.
    ADD_FAILURE() << name << " missing";
    return SparkplugMetric{};
  };
  SparkplugNodeState state;
  EXPECT_TRUE(std::holds_alternative<std::monostate>(find(BirthMetrics(state, 5), "Guard/Status").value));
  GuardRecord guard;
  guard.timeMs = 7;
  guard.status = "differs";
  guard.fields = {{"Power", 1, 2, 1}, {"Average", 4, 4, 8}};
  state.guard = guard;
  const std::vector<SparkplugMetric> birth = BirthMetrics(state, 5);
  EXPECT_EQ(std::get<std::string>(find(birth, "Guard/Status").value), "differs");
  // Only the field names are published, joined by a comma in the record's order; their numbers
  // stay out of the text.
  EXPECT_EQ(std::get<std::string>(find(birth, "Guard/Fields").value), "Power,Average");
  // NDATA carries the same two, by the aliases the birth gave them.
  const std::vector<SparkplugMetric> data = GuardMetrics(guard);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0].alias, find(birth, "Guard/Status").alias);
  // The metric carries the time of the guard record, 7, not the time of sending.
  EXPECT_EQ(data[1].timestampMs, 7u);
}

// Each command differs from a valid one in a single respect: the value, the name, the alias, or
// the kind of value. The last case holds the text "true", which must be refused without being read
// as a Boolean.
TEST(SparkplugCodecTest, OnlyATrueRebirthByNameOrAliasAsksForABirth) {
  auto command = [](std::string name, uint64_t alias, auto value) {
    SparkplugMessage m;
    SparkplugMetric x;
    x.name = std::move(name);
    x.alias = alias;
    x.value = value;
    m.metrics.push_back(x);
    return m;
  };
  EXPECT_TRUE(AsksForRebirth(command(kRebirthMetric, 0, true)));
  EXPECT_TRUE(AsksForRebirth(command("", kRebirthAlias, true)));
  EXPECT_FALSE(AsksForRebirth(command(kRebirthMetric, 0, false)));
  EXPECT_FALSE(AsksForRebirth(command("Node Control/Reboot", 0, true)));
  EXPECT_FALSE(AsksForRebirth(command("", 7, true)));
  EXPECT_FALSE(AsksForRebirth(command(kRebirthMetric, 0, std::string("true"))));
}

// Every store on the same group and node uses the same file, so a new object stands for a restart
// of the program.
TEST(SparkplugBdSeqTest, CountsOnAcrossRestartsAndWrapsAt256) {
  TempDir dir;
  const std::string state = (dir.path / "state").string();  // made when first needed
  std::vector<std::string> log;
  auto sink = [&log](LogLevel, const std::string& text) { log.push_back(text); };
  {
    BdSeqStore store(state, "g", "n", sink);
    EXPECT_EQ(store.Next(), 0u);
    EXPECT_EQ(store.Next(), 1u);
  }
  BdSeqStore again(state, "g", "n", sink);
  EXPECT_EQ(again.Next(), 2u);
  // The file keeps the number last handed out, not the next one, so a store that reads 2 goes on
  // with 3.
  EXPECT_EQ(ReadText(again.Path()), "2\n");
  BdSeqStore other(state, "g", "other", sink);
  EXPECT_EQ(other.Next(), 0u) << "each node counts for itself";
  // Planting 254 reaches the wrap in two calls: 255 is still valid, and the one after it is 0.
  WriteText(again.Path(), "254\n");
  BdSeqStore late(state, "g", "n", sink);
  EXPECT_EQ(late.Next(), 255u);
  EXPECT_EQ(late.Next(), 0u);
  // A missing folder, a missing file and the wrap are all normal and must not warn.
  EXPECT_TRUE(log.empty());
  for (const auto& entry : fs::directory_iterator(state)) {
    EXPECT_EQ(entry.path().extension(), ".bdseq") << "nothing left beside the files";
  }
}

// Next() has to return a number whatever the disk does. The first half plants unreadable text,
// which can be overwritten; the second puts a directory at the file's path, so that neither
// reading nor writing can succeed.
TEST(SparkplugBdSeqTest, AFileOrFolderItCannotUseCostsTheCountNotTheConnection) {
  TempDir dir;
  std::vector<std::string> log;
  auto sink = [&log](LogLevel, const std::string& text) { log.push_back(text); };
  const std::string state = dir.path.string();
  const std::string file = state + "/sparkplug-g-n.bdseq";

  WriteText(file, "banana\n");
  BdSeqStore garbled(state, "g", "n", sink);
  EXPECT_EQ(garbled.Next(), 0u);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], file + ": no bdSeq from 0 to 255 in it; Sparkplug bdSeq starts at 0");
  // The bad text is replaced at the first number, so the next restart finds a valid count.
  EXPECT_EQ(ReadText(file), "0\n");

  fs::remove(file);
  fs::create_directory(file);  // something else stands there
  // Drops the first store's warning, so the count below belongs to the blocked store alone.
  log.clear();
  BdSeqStore blocked(state, "g", "n", sink);
  EXPECT_EQ(blocked.Next(), 0u);
  EXPECT_EQ(blocked.Next(), 1u) << "counts on in memory";
  EXPECT_TRUE(fs::is_directory(file)) << "only a regular file is replaced";
  // Both calls to Next() fail to write, yet only the first may say so, or every reconnection would
  // repeat the warning.
  ASSERT_EQ(log.size(), 2u) << "one warning for the read, one for the writes";
  EXPECT_NE(log[1].find("counts on in memory only"), std::string::npos) << log[1];
}

}  // namespace
}  // namespace torix::gateway
