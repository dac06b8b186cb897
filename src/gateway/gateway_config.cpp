/*
 * Turns the text of the configuration file into a GatewayConfig, or into one message naming the
 * first fault. ReadGatewayConfig loads the file and hands it to ParseGatewayConfig, which walks
 * the sections in file order and gives each to its reader through a SectionReader. The readers
 * throw Fault, caught in ParseGatewayConfig alone, so none of them passes errors upward. Checks
 * that need more than one section, such as required sections and overlapping register blocks, run
 * after the walk. The caller's configuration is written only when everything has passed.
 */
#include "gateway/gateway_config.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include <arpa/inet.h>

#include "platform/file_access.h"
#include "platform/ini_file.h"

namespace torix::gateway {
namespace {

// Line breaks are not blanks here, so Trim leaves a stray CR or LF in place.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Changes ASCII letters only and ignores the locale, so keys and section names compare the same on
// every machine.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// A configuration fault: the message already names file and line.
struct Fault {
  std::string text;
};

// The first line the INI reader skipped or cut: the reader forgives it, the
// gateway refuses it.
std::string SkippedLineFault(const IniSkippedLine& skipped, const std::string& file) {
  const std::string where = file + ":" + std::to_string(skipped.line) + ": ";
  switch (skipped.problem) {
    case IniLineProblem::TooLong:
      return where + "line longer than " + std::to_string(kIniMaxLineLength) + " characters";
    case IniLineProblem::ZeroByte:
      return where + "a zero byte: not a text file";
    case IniLineProblem::NotSectionOrItem:
      return where + "neither [SECTION] nor KEY = value: " + skipped.text;
    case IniLineProblem::NoTag:
      return where + "no key before '='";
    case IniLineProblem::NoValue:
      return where + skipped.text + " has no value";
    case IniLineProblem::BeforeSection:
      return where + skipped.text + " stands before any [SECTION]";
  }
  // Reached only by a problem the switch does not name.
  return where + "unreadable line";
}

// The keys of one section, read one at a time by their handlers.
class SectionReader {
 public:
  // Keeps references only: the INI text, the section and the file name must all outlive the
  // reader.
  SectionReader(const IniText& ini, const IniSection& section, const std::string& file)
      : ini_(ini), section_(section), file_(file) {}

  // Refuses a key nobody asked for and a key given twice.
  void CheckKeys(const std::vector<std::string>& known) const {
    // Maps each key in capitals to the line that gave it first, for the message about a second
    // one. The names in `known` must be in capitals, or they would match nothing.
    std::map<std::string, int> seen;
    for (const auto& item : section_.items) {
      const std::string key = Upper(Trim(item.tag));
      bool isKnown = false;
      for (const auto& k : known) isKnown = isKnown || k == key;
      if (!isKnown) {
        throw Fault{At(item.line) + "unknown key " + std::string(Trim(item.tag)) + " in [" +
                    section_.name + "]"};
      }
      if (const auto first = seen.find(key); first != seen.end()) {
        throw Fault{At(item.line) + key + " given twice (first on line " +
                    std::to_string(first->second) + ")"};
      }
      seen[key] = item.line;
    }
  }

  // `key` must be in capitals, as only the file's side is converted. Null means the key is absent;
  // callers may dereference the result unchecked only after a successful read of the same key.
  const IniItem* Find(std::string_view key) const {
    for (const auto& item : section_.items) {
      if (Upper(Trim(item.tag)) == key) return &item;
    }
    return nullptr;
  }

  // The value as written, quotes taken off and escapes resolved.
  std::string Text(const IniItem& item) const {
    // An unquoted value is taken directly. A quoted one is looked up again by section and key, not
    // by this item, so it relies on repeated sections and keys having been refused before.
    if (!item.quoted) return item.value;
    return ini_.GetString(section_.name, item.tag, kIniMaxLineLength).value();
  }

  // False means the key is absent and `out` keeps its default. A key that is present but empty
  // returns true with an empty text, so callers that need content check for it themselves.
  bool String(std::string_view key, std::string* out) const {
    const IniItem* item = Find(key);
    if (item == nullptr) return false;
    *out = Text(*item);
    return true;
  }

  // Leaves `out` alone when the key is absent, like String, but throws for a bad value. The bounds
  // must fit an int, because the accepted value is narrowed to one.
  bool Integer(std::string_view key, long low, long high, int* out) const {
    const IniItem* item = Find(key);
    if (item == nullptr) return false;
    const std::string text = Text(*item);
    char* end = nullptr;
    // strtol reports overflow only through errno, which it never clears, so an old error would
    // otherwise refuse a good number. Text left after the digits shows in `end`: "12x" stops at
    // the x and is refused.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
      throw Fault{At(item->line) + std::string(key) + " = " + text + ": not a whole number from " +
                  std::to_string(low) + " to " + std::to_string(high)};
    }
    *out = static_cast<int>(value);
    return true;
  }

  std::string At(int line) const { return file_ + ":" + std::to_string(line) + ": "; }
  int HeaderLine() const { return section_.line; }
  const std::string& Name() const { return section_.name; }

 private:
  const IniText& ini_;
  const IniSection& section_;
  const std::string& file_;
};

// A topic level must not split or widen the topics it is part of.
bool IsTopicName(std::string_view name) {
  // An empty name would make an empty topic level. The list of allowed characters leaves out '/',
  // which separates MQTT levels, and the wildcards '+' and '#'.
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool IsTopicPrefix(std::string_view prefix) {
  if (prefix.empty() || prefix.front() == '/' || prefix.back() == '/') return false;
  size_t start = 0;
  // The bound is <= so that the last level, which has no slash after it, is checked too.
  // "plant/line1" checks "plant" from 0 and "line1" from 6, then start is 12, past the size of 11,
  // and the loop ends. "a//b" yields an empty level at 2 and is refused.
  while (start <= prefix.size()) {
    size_t slash = prefix.find('/', start);
    if (slash == std::string_view::npos) slash = prefix.size();
    if (!IsTopicName(prefix.substr(start, slash - start))) return false;
    start = slash + 1;
  }
  return true;
}

// "json", "sparkplug" or both, comma-separated.
void ReadPayloads(const SectionReader& r, BrokerConfig* b) {
  if (std::string payload; r.String("PAYLOAD", &payload)) {
    // The defaults are cleared first, so a given PAYLOAD replaces them instead of adding to them.
    b->json = b->sparkplug = false;
    bool ok = true;
    size_t start = 0;
    // As in IsTopicPrefix, <= also takes the part after the last comma. "json," therefore ends in
    // an empty kind and is refused, as are an empty value and a kind named twice; blanks around a
    // kind are dropped.
    while (ok && start <= payload.size()) {
      size_t comma = payload.find(',', start);
      if (comma == std::string::npos) comma = payload.size();
      const std::string_view kind = Trim(std::string_view(payload).substr(start, comma - start));
      if (kind == "json" && !b->json) {
        b->json = true;
      } else if (kind == "sparkplug" && !b->sparkplug) {
        b->sparkplug = true;
      } else {
        ok = false;
      }
      start = comma + 1;
    }
    if (!ok) {
      throw Fault{r.At(r.Find("PAYLOAD")->line) + "PAYLOAD = " + payload +
                  ": \"json\", \"sparkplug\" or \"json,sparkplug\""};
    }
  }
  if (r.String("GROUP ID", &b->groupId) && !IsTopicName(b->groupId)) {
    throw Fault{r.At(r.Find("GROUP ID")->line) + "GROUP ID = " + b->groupId +
                ": letters, digits, '-', '_' and '.'"};
  }
}

void ReadBroker(const SectionReader& r, BrokerConfig* b) {
  // Runs before any value is read: a misspelt key is reported as unknown instead of silently
  // leaving its default in force.
  r.CheckKeys({"HOST", "PORT", "CLIENT ID", "PREFIX", "PROTOCOL", "TLS", "CA FILE", "CERT FILE",
               "KEY FILE", "USERNAME", "PASSWORD FILE", "QOS", "KEEPALIVE", "QUEUE LIMIT",
               "PAYLOAD", "GROUP ID", "STALL TIMEOUT"});
  // A missing HOST has no line of its own, so the message points at the section header.
  if (!r.String("HOST", &b->host) || b->host.empty()) {
    throw Fault{r.At(r.HeaderLine()) + "[BROKER] has no HOST"};
  }
  r.Integer("PORT", 1, 65535, &b->port);
  if (r.String("CLIENT ID", &b->clientId) && b->clientId.empty()) {
    throw Fault{r.At(r.Find("CLIENT ID")->line) + "CLIENT ID is empty"};
  }
  if (r.String("PREFIX", &b->prefix) && !IsTopicPrefix(b->prefix)) {
    throw Fault{r.At(r.Find("PREFIX")->line) + "PREFIX = " + b->prefix +
                ": topic levels of letters, digits, '-', '_' and '.' joined by '/'"};
  }
  if (std::string protocol; r.String("PROTOCOL", &protocol)) {
    if (protocol == "3.1.1") {
      // MQTT's own protocol level numbers: 3.1.1 is level 4 on the wire, and 5 is level 5.
      b->protocol = 4;
    } else if (protocol == "5") {
      b->protocol = 5;
    } else {
      throw Fault{r.At(r.Find("PROTOCOL")->line) + "PROTOCOL = " + protocol +
                  ": 3.1.1 or 5"};
    }
  }
  // Starts at 0, so a file without TLS switches it off whatever the structure held.
  int tls = 0;
  r.Integer("TLS", 0, 1, &tls);
  b->tls = tls == 1;
  r.String("CA FILE", &b->caFile);
  r.String("CERT FILE", &b->certFile);
  r.String("KEY FILE", &b->keyFile);
  r.String("USERNAME", &b->username);
  r.String("PASSWORD FILE", &b->passwordFile);
  r.Integer("QOS", 0, 2, &b->qos);
  r.Integer("KEEPALIVE", 5, 3600, &b->keepaliveS);
  int limit = 0;
  if (r.Integer("QUEUE LIMIT", 1, 10000000, &limit)) b->queueLimit = static_cast<size_t>(limit);
  ReadPayloads(r, b);
  r.Integer("STALL TIMEOUT", 1, 3600, &b->stallTimeoutS);
  // b->tls can be true only when the key was there, so Find cannot return null here.
  if (b->tls && b->caFile.empty()) {
    throw Fault{r.At(r.Find("TLS")->line) + "TLS = 1 needs a CA FILE"};
  }
  // Tested on the contents, so an empty file key counts as not given. When this is true at least
  // one of the three keys exists, and the chain of lookups below ends on an item.
  const bool hasTlsFiles = !b->caFile.empty() || !b->certFile.empty() || !b->keyFile.empty();
  if (!b->tls && hasTlsFiles) {
    const IniItem* item = r.Find("CA FILE");
    if (item == nullptr) item = r.Find("CERT FILE");
    if (item == nullptr) item = r.Find("KEY FILE");
    throw Fault{r.At(item->line) + std::string(Trim(item->tag)) +
                " given but TLS is not 1: the connection would not be encrypted"};
  }
  // True when exactly one of the two is set. The message points at the one that was given, since
  // the other may have no line.
  if (b->certFile.empty() != b->keyFile.empty()) {
    const IniItem* item = b->certFile.empty() ? r.Find("KEY FILE") : r.Find("CERT FILE");
    throw Fault{r.At(item->line) + "CERT FILE and KEY FILE go together"};
  }
}

// Takes exactly true, 1, false and 0 in lower case; anything else is a fault, not a silent no.
// `otherwise` is used only when the key is absent.
bool Boolean(const SectionReader& r, std::string_view key, bool otherwise) {
  std::string text;
  if (!r.String(key, &text)) return otherwise;
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  throw Fault{r.At(r.Find(key)->line) + std::string(key) + " = " + text + ": true or false"};
}

void ReadGateway(const SectionReader& r, GatewaySettings* g) {
  // An empty text is tested before front(), which must not be called on an empty string. A missing
  // key leaves the state folder at its default and is no fault.
  if (r.String("STATE DIR", &g->stateDir) && (g->stateDir.empty() || g->stateDir.front() != '/')) {
    throw Fault{r.At(r.Find("STATE DIR")->line) + "STATE DIR = " + g->stateDir +
                ": an absolute path"};
  }
  int bytes = 0;
  // The upper bound is the largest int, because Integer delivers an int; a larger limit would need
  // a wider reader.
  if (r.Integer("QUEUE BYTES", 65536, 2147483647, &bytes)) g->queueBytes = static_cast<uint64_t>(bytes);
}

void ReadRate(const SectionReader& r, SensorConfig* s) {
  std::string rate;
  // Both a missing key and "every" leave ratePerS as it was, so the default has to stand for
  // sending every message.
  if (!r.String("RATE", &rate) || rate == "every") return;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(rate.c_str(), &end);
  // strtod also accepts "inf" and "nan", which isfinite refuses. Zero is refused as well: it is no
  // way to switch a sensor off.
  if (rate.empty() || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0.0 ||
      value > 10000.0) {
    throw Fault{r.At(r.Find("RATE")->line) + "RATE = " + rate +
                ": every, or messages per second above 0 and at most 10000"};
  }
  s->ratePerS = value;
}

// [GATEWAY]: the references and the write log every sensor shares.
// Its keys are checked with the section's other ones.
void ReadFleet(const SectionReader& r, FleetConfig* f) {
  // Only a key that is there but empty is a fault; without the key the default stays.
  if (r.String("REFERENCES", &f->referencesDir) && f->referencesDir.empty()) {
    throw Fault{r.At(r.Find("REFERENCES")->line) + "REFERENCES is empty"};
  }
  if (r.String("WRITE LOG", &f->writeLog) && f->writeLog.empty()) {
    throw Fault{r.At(r.Find("WRITE LOG")->line) + "WRITE LOG is empty"};
  }
}

// A sensor's guard and control-chart keys.
void ReadSensorQuality(const SectionReader& r, SensorConfig* s) {
  r.Integer("GUARD INTERVAL", 0, 86400, &s->guardIntervalS);
  r.Integer("SPC BASELINE", 2, 1000000, &s->spcBaseline);
  r.Integer("ALARM HOLD", 0, 86400, &s->alarmHoldS);
  if (std::string limits; r.String("SPC LIMITS", &limits)) {
    const size_t colon = limits.find(':');
    char* end = nullptr;
    double lcl = 0.0;
    double ucl = 0.0;
    // Without a colon neither half is parsed. With one, "0.10:0.25" gives 0.10 and 0.25, while
    // "0.25:0.25" is refused because the upper limit must be strictly above the lower.
    bool ok = colon != std::string::npos;
    if (ok) {
      const std::string low = limits.substr(0, colon);
      const std::string high = limits.substr(colon + 1);
      lcl = std::strtod(low.c_str(), &end);
      // Looks at `end` before the second strtod overwrites it.
      ok = !low.empty() && *end == '\0' && std::isfinite(lcl);
      ucl = std::strtod(high.c_str(), &end);
      ok = ok && !high.empty() && *end == '\0' && std::isfinite(ucl) && ucl > lcl;
    }
    if (!ok) {
      throw Fault{r.At(r.Find("SPC LIMITS")->line) + "SPC LIMITS = " + limits +
                  ": \"LCL:UCL\" in millimetres, LCL below UCL"};
    }
    s->spcLimitsMm = std::make_pair(lcl, ucl);
  }
  // Fixed limits and limits learned from a baseline cannot both hold. The test comes after both
  // keys are read, so their order in the file does not matter.
  if (s->spcLimitsMm && s->spcBaseline > 0) {
    throw Fault{r.At(r.Find("SPC LIMITS")->line) + "SPC LIMITS and SPC BASELINE exclude each other"};
  }
}

void ReadSensor(const SectionReader& r, std::string name, SensorConfig* s) {
  r.CheckKeys({"ADDRESS", "SERIAL", "BAUD", "RATE", "STATISTICS INTERVAL", "VIDEO INTERVAL",
               "MODBUS BASE", "MODBUS WRITE", "EDGE NODE ID", "GUARD INTERVAL", "SPC BASELINE",
               "SPC LIMITS", "ALARM HOLD"});
  s->name = std::move(name);
  const bool hasAddress = r.String("ADDRESS", &s->address);
  const bool hasSerial = r.String("SERIAL", &s->serial);
  // Equal means both or neither. With both, the later of the two lines is named: ADDRESS on 12 and
  // SERIAL on 13 report 13. With neither, only the header has a line to name.
  if (hasAddress == hasSerial) {
    const int line = hasAddress ? std::max(r.Find("ADDRESS")->line, r.Find("SERIAL")->line)
                                : r.HeaderLine();
    throw Fault{r.At(line) + "[" + r.Name() + "] needs either ADDRESS or SERIAL"};
  }
  if (hasAddress) {
    // The last colon separates the port, so colons within the host stay part of it.
    const size_t colon = s->address.rfind(':');
    const std::string port = colon == std::string::npos ? "" : s->address.substr(colon + 1);
    char* end = nullptr;
    const long number = port.empty() ? 0 : std::strtol(port.c_str(), &end, 10);
    // port.empty() must be tested before *end, since `end` is still null when strtol was not
    // called. A colon at 0 means the host is missing.
    if (colon == 0 || port.empty() || *end != '\0' || number < 1 || number > 65535) {
      throw Fault{r.At(r.Find("ADDRESS")->line) + "ADDRESS = " + s->address +
                  ": host:port with a port from 1 to 65535"};
    }
  }
  // The range check comes first, then the list of rates: 12000 passes the range and is refused
  // here. The inner block runs only when BAUD is given, so a default rate does no harm beside
  // ADDRESS.
  if (r.Integer("BAUD", 9600, 115200, &s->baud)) {
    if (s->baud != 9600 && s->baud != 19200 && s->baud != 38400 && s->baud != 57600 &&
        s->baud != 115200) {
      throw Fault{r.At(r.Find("BAUD")->line) + "BAUD = " + std::to_string(s->baud) +
                  ": 9600, 19200, 38400, 57600 or 115200"};
    }
    if (hasAddress) throw Fault{r.At(r.Find("BAUD")->line) + "BAUD goes with SERIAL, not ADDRESS"};
  }
  ReadRate(r, s);
  r.Integer("STATISTICS INTERVAL", 0, 86400, &s->statisticsIntervalS);
  r.Integer("VIDEO INTERVAL", 0, 86400, &s->videoIntervalS);
  r.Integer("MODBUS BASE", 0, 65535, &s->modbusBase);
  s->modbusWrite = Boolean(r, "MODBUS WRITE", false);
  // Set before the read, so the sensor's name stays as the node id when the key is absent.
  s->edgeNodeId = s->name;
  if (r.String("EDGE NODE ID", &s->edgeNodeId) && !IsTopicName(s->edgeNodeId)) {
    throw Fault{r.At(r.Find("EDGE NODE ID")->line) + "EDGE NODE ID = " + s->edgeNodeId +
                ": letters, digits, '-', '_' and '.'"};
  }
  ReadSensorQuality(r, s);
}

// METRICS = "host:port": an address of this host, never a name to look up,
// so the endpoints listen exactly where the file says.
void ReadMetrics(const SectionReader& r, GatewaySettings* g) {
  std::string text;
  if (!r.String("METRICS", &text)) return;
  // Looks up the METRICS line when called, which is possible only because the return above has
  // ruled out a missing key.
  const auto fault = [&] {
    return Fault{r.At(r.Find("METRICS")->line) + "METRICS = " + text +
                 ": an IP address and a port from 1 to 65535 (127.0.0.1:9102, [::1]:9102)"};
  };
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) throw fault();
  std::string host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  // IPv6 must be bracketed, as its own colons would hide where the port starts. "[::1]:9102"
  // splits at the last colon into "[::1]" and "9102", and the host becomes "::1"; "::1:9102" is
  // refused.
  const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  // Sixteen bytes hold an IPv6 address, the longer of the two. The bytes are not used: inet_pton
  // serves only as a check, and it takes numeric addresses without any name lookup.
  unsigned char address[16];
  const bool v4 = !bracketed && inet_pton(AF_INET, host.c_str(), address) == 1;
  const bool v6 = bracketed && inet_pton(AF_INET6, host.c_str(), address) == 1;
  char* end = nullptr;
  errno = 0;
  const long number = port.empty() ? 0 : std::strtol(port.c_str(), &end, 10);
  if ((!v4 && !v6) || port.empty() || *end != '\0' || errno != 0 || number < 1 || number > 65535) {
    throw fault();
  }
  g->metrics = ListenAddress{host, static_cast<int>(number)};
}

// host:port; a host in brackets for IPv6.
bool SplitHostPort(const std::string& text, std::string* host, int* port) {
  // Unlike METRICS, the host may be a name and port 0 is accepted. "[::1]:502" gives "::1" and
  // 502.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string digits = text.substr(colon + 1);
  char* end = nullptr;
  // -1 stands for missing digits, because 0 is a valid port here.
  const long number = digits.empty() ? -1 : std::strtol(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0' || number < 0 || number > 65535) return false;
  *host = text.substr(0, colon);
  if (host->size() >= 2 && host->front() == '[' && host->back() == ']') {
    *host = host->substr(1, host->size() - 2);
  }
  *port = static_cast<int>(number);
  // Catches "[]:502", whose host is empty once the brackets are off. `host` and `port` are already
  // written by then, so a caller must not use them after false.
  return !host->empty();
}

void ReadModbus(const SectionReader& r, ModbusConfig* m) {
  r.CheckKeys({"LISTEN", "UNIT ID", "WORD ORDER"});
  // The section's presence alone switches Modbus on; even an empty [MODBUS] does, with the
  // defaults.
  m->enabled = true;
  if (std::string listen; r.String("LISTEN", &listen) && !SplitHostPort(listen, &m->host, &m->port)) {
    throw Fault{r.At(r.Find("LISTEN")->line) + "LISTEN = " + listen +
                ": address:port with a port from 0 to 65535"};
  }
  r.Integer("UNIT ID", 0, 255, &m->unitId);
  if (std::string order; r.String("WORD ORDER", &order)) {
    if (order != "high first" && order != "low first") {
      throw Fault{r.At(r.Find("WORD ORDER")->line) + "WORD ORDER = " + order +
                  ": \"high first\" or \"low first\""};
    }
    m->lowWordFirst = order == "low first";
  }
}

// Each sensor's registers: from its MODBUS BASE or 100 x its place, and no
// two sensors sharing a register.
std::optional<std::string> PlaceModbusBlocks(const std::string& file,
                                             std::vector<SensorConfig>* sensors) {
  for (size_t i = 0; i < sensors->size(); ++i) {
    SensorConfig& s = (*sensors)[i];
    // The key's range starts at 0, so a negative base can only be a default never overwritten. The
    // place counts from 0 over all sensors, including those with their own base: the third gets
    // 200.
    if (s.modbusBase < 0) s.modbusBase = static_cast<int>(100 * i);
    // The block covers modbusBase up to modbusBase + kModbusInputRegisters - 1, and Modbus
    // register addresses end at 65535.
    if (s.modbusBase + kModbusInputRegisters > 65536) {
      return file + ": [SENSOR " + s.name + "] MODBUS BASE = " + std::to_string(s.modbusBase) +
             ": its " + std::to_string(kModbusInputRegisters) + " registers end past 65535";
    }
    // Comparing with the earlier sensors is enough: their bases are settled by now, and each pair
    // is met once. Two blocks overlap when each starts before the other ends, so blocks that
    // merely touch are allowed.
    for (size_t j = 0; j < i; ++j) {
      const SensorConfig& o = (*sensors)[j];
      if (s.modbusBase < o.modbusBase + kModbusInputRegisters &&
          o.modbusBase < s.modbusBase + kModbusInputRegisters) {
        return file + ": [SENSOR " + s.name + "] MODBUS BASE = " + std::to_string(s.modbusBase) +
               " shares registers with [SENSOR " + o.name + "] at " +
               std::to_string(o.modbusBase);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::string ListenAddress::Text() const {
  // Only an IPv6 address contains a colon. The brackets ReadMetrics took off go back on: "::1"
  // with 9102 reads "[::1]:9102".
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<std::string> ParseGatewayConfig(const std::string& text, const std::string& file,
                                              GatewayConfig* config) {
  try {
    IniText ini;
    std::vector<IniSkippedLine> skipped;
    ini.ParseText(text, &skipped);
    // Refused before any section is read, since a skipped line could be the very setting that was
    // meant to apply.
    if (!skipped.empty()) return SkippedLineFault(skipped.front(), file);
    // Filled in place of the caller's structure, so a fault halfway leaves `config` unchanged.
    GatewayConfig read;
    bool haveBroker = false;
    std::map<std::string, int> seen;
    for (const IniSection& header : ini.sections) {
      const SectionReader reader(ini, header, file);
      // Sections compare in capitals, so [Broker] after [BROKER] is a repeat. Sensor names are cut
      // from header.name below and keep their case.
      const std::string upper = Upper(header.name);
      if (const auto first = seen.find(upper); first != seen.end()) {
        return reader.At(header.line) + "[" + header.name + "] given twice (first on line " +
               std::to_string(first->second) + ")";
      }
      seen[upper] = header.line;
      if (upper == "BROKER") {
        ReadBroker(reader, &read.broker);
        haveBroker = true;
      } else if (upper == "MODBUS") {
        ReadModbus(reader, &read.modbus);
      } else if (upper == "GATEWAY") {
        // One section, three readers: the state folder and queue, the
        // health endpoints, and what every sensor shares.
        reader.CheckKeys({"STATE DIR", "QUEUE BYTES", "METRICS", "REFERENCES", "WRITE LOG"});
        ReadGateway(reader, &read.gateway);
        ReadFleet(reader, &read.fleet);
        ReadMetrics(reader, &read.gateway);
      } else if (upper.starts_with("SENSOR") && upper.size() > 6 && IsBlank(upper[6])) {
        // Seven is "SENSOR" plus the one blank just tested; Trim drops further blanks. "SENSOR
        // front" therefore gives "front".
        const std::string name(Trim(std::string_view(header.name).substr(7)));
        if (!IsTopicName(name)) {
          return reader.At(header.line) + "[" + header.name +
                 "]: a sensor name is letters, digits, '-', '_' and '.'";
        }
        if (name == kGatewayTopicLevel) {
          return reader.At(header.line) + "[" + header.name + "]: " + kGatewayTopicLevel +
                 " is the gateway's own topic level, not a sensor name";
        }
        read.sensors.emplace_back();
        // The reference to back() is valid only until the next emplace_back, so ReadSensor must
        // not keep it.
        ReadSensor(reader, name, &read.sensors.back());
      } else {
        return reader.At(header.line) + "unknown section [" + header.name +
               "]: [BROKER], [GATEWAY], [MODBUS] or [SENSOR name]";
      }
    }
    // Done after the walk because [GATEWAY] may stand below the sensors. Each sensor carries its
    // own copy of the shared paths.
    for (SensorConfig& sensor : read.sensors) {
      sensor.referencesDir = read.fleet.referencesDir;
      sensor.writeLog = read.fleet.writeLog;
    }
    if (!haveBroker) return file + ": no [BROKER] section";
    if (read.sensors.empty()) return file + ": no [SENSOR name] section";
    // Needs the complete list in file order, as a default base depends on the sensor's place. It
    // runs even without [MODBUS], so overlapping blocks are refused there too.
    if (auto fault = PlaceModbusBlocks(file, &read.sensors)) return fault;
    *config = std::move(read);
    return std::nullopt;
  } catch (const Fault& fault) {
    return fault.text;
  }
}

std::optional<std::string> ReadGatewayConfig(const std::string& path, GatewayConfig* config) {
  const Result<std::string, FileError> text = ReadSmallFile(path);
  // None is the success case and the only one in which the text may be taken. Errors without a
  // message of their own share the one at the end.
  switch (text.error()) {
    case FileError::None: return ParseGatewayConfig(text.value(), path, config);
    case FileError::Missing: return path + ": no such file";
    case FileError::NotRegular: return path + ": not a regular file";
    case FileError::TooLarge: return path + ": too large for a configuration file";
    default: break;
  }
  return path + ": cannot be read";
}

}  // namespace torix::gateway
