/*
 * Reads a log of one JSON object per line and prints the entries that pass the serial and time
 * filters, either as a table or as the untouched lines. PrintWriteLog takes one line at a time, so
 * a broken line costs only itself and the file is never held whole. Shown and FieldsText turn an
 * entry's values into table cells, with a placeholder where something is absent.
 */
#include "cli/qt_main/write_log_table.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <sys/stat.h>

#include <fstream>
#include <ostream>

namespace torix::cli {
namespace {

// A JSON value as the table shows it: numbers and texts bare.
std::string Shown(const QJsonValue& value) {
  if (value.isNull() || value.isUndefined()) return "?";
  if (value.isString()) return value.toString().toStdString();
  // Fifteen digits hide binary rounding tails: 0.30000000000000004 shows as 0.3.
  if (value.isDouble()) return QByteArray::number(value.toDouble(), 'g', 15).toStdString();
  // QJsonDocument holds only an array or an object at the top, so the value is wrapped in an array
  // and true shows as [true].
  return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

// One changed field reads "gain 1->2", several are joined by commas; an empty or absent list gives
// "-", so the last column is never blank.
std::string FieldsText(const QJsonArray& fields) {
  std::string text;
  for (const QJsonValue& f : fields) {
    const QJsonObject o = f.toObject();
    if (!text.empty()) text += ", ";
    text += o.value("key").toString().toStdString() + " " + Shown(o.value("old")) + "->" +
            Shown(o.value("new"));
  }
  return text.empty() ? "-" : text;
}

}  // namespace

int PrintWriteLog(const std::string& path, const CliOptions& o, std::ostream& out,
                  std::ostream& err) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    err << "torix-cli: " << path << ": no write log (nothing has been written yet)\n";
    return kExitFailure;
  }
  // Checked before opening, because opening a FIFO would wait for a writer. stat follows links, so
  // a link to a regular file passes.
  if (!S_ISREG(info.st_mode)) {
    err << "torix-cli: " << path << ": not a regular file\n";
    return kExitFailure;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "torix-cli: " << path << ": cannot be read\n";
    return kExitFailure;
  }
  const bool bySerial = !o.serialDevice.empty();
  const double serial = bySerial ? std::stod(o.serialDevice) : 0.0;
  size_t skipped = 0;
  bool headed = false;
  std::string line;
  while (std::getline(in, line)) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
      ++skipped;
      continue;
    }
    const QJsonObject e = doc.object();
    // An entry whose serial is absent or no number counts as -1 and so drops out of a search for
    // any other serial.
    if (bySerial && e.value("serial").toDouble(-1) != serial) continue;
    // ISO times compare as text; a date alone takes its whole day.
    if (!o.since.empty() && e.value("time").toString().toStdString() < o.since) continue;
    if (o.json) {
      out << line << '\n';
      continue;
    }
    // The heading waits for the first entry that passes the filters; with none, the output stays
    // empty and the exit code is still kExitOk.
    if (!headed) {
      out << "time host user program serial target result fields\n";
      headed = true;
    }
    out << Shown(e.value("time")) << ' ' << Shown(e.value("host")) << ' ' << Shown(e.value("user"))
        << ' ' << Shown(e.value("program")) << ' ' << Shown(e.value("serial")) << ' '
        << Shown(e.value("target")) << " \"" << Shown(e.value("result")) << "\" "
        << FieldsText(e.value("fields").toArray()) << '\n';
  }
  if (skipped > 0) {
    err << "torix-cli: " << path << ": " << skipped
        << (skipped == 1 ? " line that is no whole entry skipped\n"
                         : " lines that are no whole entries skipped\n");
  }
  return kExitOk;
}

}  // namespace torix::cli
