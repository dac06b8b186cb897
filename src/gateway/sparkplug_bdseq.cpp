/*
 * Counts one number per group and node round from 0 to 255, with a small text file as its memory
 * across restarts. Next reads that file once, on its first call; from then on last_ leads and the
 * file follows, rewritten before each number is returned. Trouble with the file is logged and the
 * count goes on.
 */
#include "gateway/sparkplug_bdseq.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace torix::gateway {

BdSeqStore::BdSeqStore(const std::string& stateDir, const std::string& group,
                       const std::string& node, LogSink log)
    : path_(stateDir + "/sparkplug-" + group + "-" + node + ".bdseq"), log_(std::move(log)) {}

bool BdSeqStore::Load(uint64_t* value) {
  QFile file(QString::fromStdString(path_));
  // A missing file is the normal first start, so it passes without a warning: last_ stays 255 and
  // Next gives (255 + 1) % 256 = 0.
  if (!file.exists()) return false;
  if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
    log_(LogLevel::Warning, path_ + ": cannot be read; Sparkplug bdSeq starts at 0");
    return false;
  }
  bool ok = false;
  // Trimming drops the newline that Save appends; an empty file fails the conversion.
  const uint number = file.read(16).trimmed().toUInt(&ok);
  if (!ok || number > 255) {
    log_(LogLevel::Warning, path_ + ": no bdSeq from 0 to 255 in it; Sparkplug bdSeq starts at 0");
    return false;
  }
  *value = number;
  return true;
}

void BdSeqStore::Save(uint64_t value) {
  const QString path = QString::fromStdString(path_);
  const QFileInfo info(path);
  bool saved = false;
  QString why;
  if (info.exists() && !info.isFile()) {
    why = QStringLiteral("not a regular file");
  } else if (!QDir().mkpath(info.absolutePath())) {
    why = QStringLiteral("its folder cannot be made");
  } else {
    // Written beside and renamed: a crash leaves the old number or the new one.
    QSaveFile file(path);
    // If a step fails before the commit, the old file stays.
    saved = file.open(QIODevice::WriteOnly) &&
            file.write(QByteArray::number(static_cast<qulonglong>(value)) + '\n') > 0 &&
            file.commit();
    if (!saved) why = file.errorString();
  }
  if (saved) {
    // A success rearms the warning, so each run of failures is logged once.
    warned_ = false;
  } else if (!warned_) {
    warned_ = true;
    log_(LogLevel::Warning, path_ + ": cannot be written (" + why.toStdString() +
                                "); Sparkplug bdSeq counts on in memory only");
  }
}

uint64_t BdSeqStore::Next() {
  if (!loaded_) {
    loaded_ = true;
    uint64_t stored = 0;
    if (Load(&stored)) last_ = stored;
  }
  last_ = (last_ + 1) % 256;
  Save(last_);
  return last_;
}

}  // namespace torix::gateway
