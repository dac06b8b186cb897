#include "recording/record_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/file_access.h"

namespace torix {
namespace {

constexpr int32_t kSecondsPerDay = 86400;
constexpr size_t kHeaderLines = 8;
// Lines that are not samples are named one by one up to this many.
constexpr size_t kNamedBadLines = 3;
constexpr size_t kQuotedChars = 40;

// One line of the text without its line end.
struct Line {
  std::string_view text;
  bool ended = false;  // a line feed followed it
};

class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : rest_(text) {}
  bool Next(Line* line) {
    if (rest_.empty()) return false;
    const void* feed = std::memchr(rest_.data(), '\n', rest_.size());
    const size_t length =
        feed == nullptr ? rest_.size() : static_cast<size_t>(static_cast<const char*>(feed) - rest_.data());
    std::string_view text = rest_.substr(0, length);
    line->ended = feed != nullptr;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    line->text = text;
    rest_.remove_prefix(feed == nullptr ? length : length + 1);
    ++number_;
    return true;
  }
  size_t Number() const { return number_; }

 private:
  std::string_view rest_;
  size_t number_ = 0;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The line as the user may read it in a message: printable ASCII only,
// shortened.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < kQuotedChars; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out += c == '\t' ? ' ' : (c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  if (text.size() > kQuotedChars) out += "...";
  return out + "\"";
}

bool ParseDouble(std::string_view text, double* value) {
  text = TrimBlanks(text);
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(*value);
}

// The millimetre column as the recorder writes it ("%f": digits, a point,
// six digits) without the general parser, which costs most of the reading
// time of a large file. Digits and point only; the value is the whole
// digit string divided by its power of ten, one rounding like strtod's.
// Anything else goes to the general parser.
bool ParseMillimetres(std::string_view text, double* value) {
  constexpr size_t kMaxDigits = 15;  // exact in a double
  uint64_t digits = 0;
  size_t count = 0;
  size_t decimals = 0;
  bool point = false;
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9' && count < kMaxDigits) {
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      ++count;
      decimals += point ? 1 : 0;
    } else {
      return ParseDouble(text, value);
    }
  }
  if (count == 0) return false;
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  *value = static_cast<double>(digits) / kPowers[decimals];
  return true;
}

// "HH:MM:SS" at the start of `text`, as seconds of the day.
bool ParseClock(std::string_view text, int32_t* seconds) {
  if (text.size() < 8 || text[2] != ':' || text[5] != ':') return false;
  int parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    const char high = text[static_cast<size_t>(i * 3)];
    const char low = text[static_cast<size_t>(i * 3 + 1)];
    if (high < '0' || high > '9' || low < '0' || low > '9') return false;
    parts[i] = (high - '0') * 10 + (low - '0');
  }
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
  *seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
  return true;
}

// A whole number 0 .. 65535 followed by a tab.
bool TakeColumn(std::string_view& text, uint16_t* value) {
  unsigned parsed = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec != std::errc() || parsed > 0xFFFF) return false;
  text.remove_prefix(static_cast<size_t>(result.ptr - text.data()));
  if (text.empty() || text.front() != '\t') return false;
  text.remove_prefix(1);
  *value = static_cast<uint16_t>(parsed);
  return true;
}

struct SampleLine {
  int32_t clock = 0;
  uint16_t measValue = 0;
  uint16_t leftEdge = 0;
  uint16_t rightEdge = 0;
  uint16_t edges = 0;
  double mm = 0.0;
};

// "HH:MM:SS\tvalue\tleft\tright\tedges\tmm" and nothing else.
bool ParseSampleLine(std::string_view text, SampleLine* s) {
  if (!ParseClock(text, &s->clock) || text.size() < 9 || text[8] != '\t') return false;
  text.remove_prefix(9);
  if (!TakeColumn(text, &s->measValue) || !TakeColumn(text, &s->leftEdge) ||
      !TakeColumn(text, &s->rightEdge) || !TakeColumn(text, &s->edges)) {
    return false;
  }
  return ParseMillimetres(text, &s->mm) && s->mm >= 0.0;
}

struct HeaderLabel {
  std::string_view label;  // the line starts with it
  const char* what;        // its value, in a message
};

// The slope's label holds the micro sign: one byte in the file as written,
// two where an editor saved it as UTF-8. The rest of every label is exact.
constexpr HeaderLabel kLabels[kHeaderLines] = {
    {"DATE:", "date"},
    {"TIME:", "time"},
    {"TIME-INCREMENT[s]:", "time increment"},
    {"NUMBER OF SAMPLES:", "number of samples"},
    {"SLOPE-VALUE [", "slope"},
    {"OBJECT-DISTANCE [mm]:", "object distance"},
    {"FIELD-SIZE [mm]:", "field size"},
    {"TIME", "column line"},
};
constexpr std::string_view kColumns[] = {"TIME", "M-VALUE", "E-LEFT", "E-RIGHT", "EDGES", "M-VAL[mm]"};

bool IsColumnLine(std::string_view text) {
  size_t column = 0;
  while (true) {
    text = TrimBlanks(text);
    if (text.empty()) return column == std::size(kColumns);
    const size_t end = text.find_first_of(" \t");
    const std::string_view word = text.substr(0, end);
    if (column >= std::size(kColumns) || word != kColumns[column]) return false;
    ++column;
    if (end == std::string_view::npos) return column == std::size(kColumns);
    text.remove_prefix(end);
  }
}

// The value after a label's colon.
std::string_view ValueOf(std::string_view line, std::string_view label) {
  if (label.back() == '[') {  // the slope: its unit runs to "]:"
    const size_t close = line.find("]:");
    return close == std::string_view::npos ? std::string_view() : line.substr(close + 2);
  }
  return line.substr(label.size());
}

// Line i (from 0) of the header; false when it is not what that line holds.
bool ReadHeaderLine(size_t i, std::string_view text, Recording& r) {
  double* numbers[kHeaderLines] = {nullptr,
                                   nullptr,
                                   &r.header.intervalS,
                                   &r.header.plannedSamples,
                                   &r.header.slopeUmPerPixel,
                                   &r.header.objectDistanceMm,
                                   &r.header.fieldSizeMm,
                                   nullptr};
  const HeaderLabel& want = kLabels[i];
  const bool labelled = i == kHeaderLines - 1 ? IsColumnLine(text)
                                              : StartsWith(text, want.label) &&
                                                    (i != 4 || text.find("]:") != std::string_view::npos);
  if (!labelled) {
    r.problem = "This is not a record file: line " + std::to_string(i + 1) +
                (i == kHeaderLines - 1
                     ? " should name the columns TIME, M-VALUE, E-LEFT, E-RIGHT, EDGES, M-VAL[mm]"
                     : " should begin with \"" + std::string(want.label) + "\"") +
                ", it reads " + Quote(text) + ".";
    return false;
  }
  const std::string_view value = ValueOf(text, want.label);
  if (i == 0) r.header.date = std::string(TrimBlanks(value));
  if (i == 1) r.header.time = std::string(TrimBlanks(value));
  if (numbers[i] != nullptr && !ParseDouble(value, numbers[i])) {
    *numbers[i] = 0.0;
    r.notes.push_back("Line " + std::to_string(i + 1) + ": the " + want.what + " " +
                      Quote(TrimBlanks(value)) + " is no number; it is taken as 0.");
  }
  if (i == kHeaderLines - 1 && r.header.intervalS < 0.0) {
    r.notes.push_back("Line 3: a negative time increment is taken as 0 (triggered).");
    r.header.intervalS = 0.0;
  }
  return true;
}

// Feeds the file to `reader` line by line as it is read, a megabyte at a
// time, so that a recording of tens of megabytes is never in memory as text
// beside its samples. A recording that is still being written may grow while
// it is read: what is there is taken.
template <class Reader>
FileResult FeedFile(const std::string& path, Reader& reader) {
  std::string pending;  // a line begun in the last piece
  bool taking = true;
  const FileResult read = ReadFileInPieces(
      path, kMaxRecordFileBytes, [&](size_t bytes) { reader.SizeIs(bytes); },
      [&](std::string_view piece) {
        const size_t lastFeed = piece.rfind('\n');
        if (lastFeed == std::string_view::npos) {
          pending.append(piece);
          return true;
        }
        std::string_view whole = piece.substr(0, lastFeed + 1);
        Line line;
        if (!pending.empty()) {
          // The line cut at the last piece's end is completed and taken alone.
          const size_t firstFeed = piece.find('\n');
          pending.append(piece.substr(0, firstFeed + 1));
          LineCursor first(pending);
          if (first.Next(&line)) taking = reader.Take(line.text, true);
          whole.remove_prefix(firstFeed + 1);
        }
        LineCursor cursor(whole);
        while (taking && cursor.Next(&line)) taking = reader.Take(line.text, true);
        pending.assign(piece.substr(lastFeed + 1));
        return taking;
      });
  if (read && taking && !pending.empty()) {
    LineCursor cursor(pending);
    Line line;
    if (cursor.Next(&line)) reader.Take(line.text, false);
  }
  return read;
}

void Reserve(RecordSamples& s, size_t count) {
  s.timeS.reserve(count);
  s.clockS.reserve(count);
  s.pixels.reserve(count);
  s.mm.reserve(count);
  s.leftEdge.reserve(count);
  s.rightEdge.reserve(count);
  s.edges.reserve(count);
  s.lineNumber.reserve(count);
}

}  // namespace

std::string FormatClock(int32_t secondOfDay) {
  const int32_t s = ((secondOfDay % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return text;
}

namespace {

// A record file read line by line, so that a large file is parsed as it
// is read and its text is never held whole beside its samples.
class RecordTextReader {
 public:
  // `bytes`: the size of the text, for the columns' room.
  explicit RecordTextReader(size_t bytes = 0) : bytes_(bytes) {}
  void SizeIs(size_t bytes) { bytes_ = bytes; }

  // The next line without its line end; false once nothing more is taken
  // (the header is wrong, or the line was cut short).
  bool Take(std::string_view text, bool ended) {
    ++number_;
    if (done_) return false;
    if (number_ <= kHeaderLines) return TakeHeader(text);
    return TakeData(text, ended);
  }

  Recording Finish() {
    if (!r_.problem.empty()) return std::move(r_);  // the header said why
    if (number_ < kHeaderLines) {
      r_.problem = number_ == 0 ? "The file is empty: it holds no recording."
                                : "The record file ends inside its header (after line " +
                                      std::to_string(number_) + " of 8): it holds no samples.";
      r_.isRecord = false;
      return std::move(r_);
    }
    if (badLines_ > kNamedBadLines) {
      const size_t more = badLines_ - kNamedBadLines;
      r_.notes.push_back(more == 1 ? "1 more line is not a sample and is left out."
                                   : std::to_string(more) + " more lines are not samples and are left out.");
    }
    return std::move(r_);
  }

 private:
  bool TakeHeader(std::string_view text) {
    if (!ReadHeaderLine(number_ - 1, text, r_)) {
      done_ = true;
      return false;
    }
    if (number_ == kHeaderLines) Begin();
    return true;
  }

  void Begin() {
    r_.isRecord = true;
    // Room for as many samples as the text can hold (a sample line has 19
    // bytes at least); what is never filled is never touched, so it costs
    // address space, not memory.
    Reserve(r_.samples, bytes_ / kShortestSampleLine + 1);
    // Triggered samples are placed by their time of day, from the start time
    // in the header (or the first sample, when that is unreadable).
    startKnown_ = r_.header.time.size() == 8 && ParseClock(r_.header.time, &startClock_);
    previousClock_ = startClock_;
  }

  bool TakeData(std::string_view text, bool ended) {
    if (text.empty() && ended) return true;  // a blank line carries nothing
    ++dataLines_;
    if (!ended) {
      // Every line is written with its line end: one without it was being
      // written when the recording died, and any value in it may be cut.
      r_.lastLineCut = true;
      ++r_.skippedLines;
      r_.notes.push_back("The last line (line " + std::to_string(number_) +
                         ") is cut short and left out: " + Quote(text) + ".");
      done_ = true;
      return false;
    }
    SampleLine s;
    if (!ParseSampleLine(text, &s)) {
      ++r_.skippedLines;
      if (badLines_ < kNamedBadLines) {
        r_.notes.push_back("Line " + std::to_string(number_) + " is not a sample and is left out: " +
                           Quote(text) + ".");
      }
      ++badLines_;
      return true;
    }
    if (!startKnown_ && r_.samples.size() == 0) startClock_ = previousClock_ = s.clock;
    // A recording past midnight goes on counting.
    if (s.clock < previousClock_) ++days_;
    previousClock_ = s.clock;
    const double t = r_.header.intervalS > 0.0
                         ? static_cast<double>(dataLines_) * r_.header.intervalS
                         : static_cast<double>(days_ * kSecondsPerDay + s.clock - startClock_);
    RecordSamples& out = r_.samples;
    out.timeS.push_back(t);
    out.clockS.push_back(s.clock);
    out.pixels.push_back(s.measValue);
    out.mm.push_back(s.mm);
    out.leftEdge.push_back(s.leftEdge);
    out.rightEdge.push_back(s.rightEdge);
    out.edges.push_back(s.edges);
    out.lineNumber.push_back(number_);
    return true;
  }

  static constexpr size_t kShortestSampleLine = 19;  // "00:00:00\t0\t0\t0\t0\t0\n"

  Recording r_;
  size_t bytes_;
  size_t number_ = 0;
  bool done_ = false;
  bool startKnown_ = false;
  int32_t startClock_ = 0;
  int32_t previousClock_ = 0;
  int64_t days_ = 0;
  size_t dataLines_ = 0;
  size_t badLines_ = 0;
};

}  // namespace

Recording ParseRecordText(std::string_view text) {
  RecordTextReader reader(text.size());
  LineCursor cursor(text);
  Line line;
  while (cursor.Next(&line) && reader.Take(line.text, line.ended)) {
  }
  return reader.Finish();
}

Recording ReadRecordFile(const std::string& path) {
  // Like the program's other readers it never opens a FIFO or a device, where
  // it would block or swamp the window.
  RecordTextReader reader;
  const FileResult read = FeedFile(path, reader);
  switch (read.error()) {
    case FileError::None:
      return reader.Finish();
    case FileError::Missing:
    case FileError::NotRegular: {
      Recording r;
      r.problem = "The record file " + path + " is not there (or is no regular file).";
      return r;
    }
    case FileError::TooLarge: {
      Recording r;
      r.problem = "The file " + path + " is larger than any recording (over " +
                  std::to_string(kMaxRecordFileBytes >> 20) + " MB); it is not read.";
      return r;
    }
    default:
      break;
  }
  Recording r;
  r.problem = "The record file " + path + " cannot be read.";
  return r;
}

}  // namespace torix
