#include "platform/qt/link_log.h"

#include <QDateTime>

#include "platform/file_access.h"

// Debug messages of the link are off until the logging rules switch them on.
Q_LOGGING_CATEGORY(lcTorixLink, "torix.link", QtInfoMsg)

namespace torix {

std::string LinkLog::Describe(FrameDirection direction, const uint8_t* bytes, size_t count) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line = direction == FrameDirection::Sent ? "sent" : "received";
  // Three characters per byte, a space and two hex digits: 0x3C adds " 3C".
  line.reserve(line.size() + 3 * count);
  for (size_t i = 0; i < count; ++i) {
    line += ' ';
    line += kHex[bytes[i] >> 4];
    line += kHex[bytes[i] & 0x0F];
  }
  return line;
}

void LinkLog::Frame(FrameDirection direction, const uint8_t* bytes, size_t count) {
  const bool toCategory = lcTorixLink().isDebugEnabled();
  const bool toFile = !file_.empty() && !fileFailed_;
  if (!toCategory && !toFile) return;
  const std::string text = Describe(direction, bytes, count);
  if (toCategory) qCDebug(lcTorixLink).noquote() << QString::fromStdString(text);
  if (!toFile) return;
  const std::string stamp =
      QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
  if (const FileResult written = AppendWhole(file_, stamp + ' ' + text + '\n'); !written) {
    // One warning, then the link goes on without its log.
    fileFailed_ = true;
    const std::string text = "link log " + file_ + ": " + written.text() +
                             "; no more frames are written to it";
    if (warn_) {
      warn_(text);
    } else {
      qWarning("%s", text.c_str());
    }
  }
}

std::string LinkLogFileProblem(const std::string& file) {
  if (file.empty()) return "no file name";
  // Nothing written: the first frame is the first line.
  return AppendWhole(file, {}).text();
}

}  // namespace torix
