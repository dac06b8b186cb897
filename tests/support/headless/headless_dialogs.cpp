// Dialogs and places of the headless platform: pop-ups answered from the
// test's script and remembered, folders the test chose.
#include "support/headless/headless_platform.h"

namespace torix {

std::string HeadlessPlatform::ProgramDir() { return programDir_; }

bool HeadlessPlatform::IsDirWritable(const std::string& dir) {
  // Only the program's folder is ever asked about; the rest are the test's own.
  return dir != programDir_ || programDirWritable_;
}

std::string HeadlessPlatform::UserConfigDir() { return userConfigDir_; }

std::string HeadlessPlatform::UserDocumentsDir() { return userDocumentsDir_; }

// ---------------------------------------------------------------- dialogs

void HeadlessPlatform::MessagePopup(const std::string& title, const std::string& message) {
  messages_.push_back({title, message});
}

int HeadlessPlatform::ConfirmPopup(const std::string& title, const std::string& message) {
  confirms_.push_back({title, message});
  if (confirmAnswers_.empty()) return defaultConfirm_;
  const int answer = confirmAnswers_.front();
  confirmAnswers_.pop_front();
  return answer;
}

void HeadlessPlatform::QueueFileSelect(int result, const std::string& path) {
  fileAnswers_.emplace_back(result, path);
}

int HeadlessPlatform::FileSelectPopup(const FileSelectOptions& options, std::string* path) {
  headless::FileSelectRecord record{options, 0, {}};
  if (!fileAnswers_.empty()) {
    record.result = fileAnswers_.front().first;
    record.path = fileAnswers_.front().second;
    fileAnswers_.pop_front();
  }
  if (record.result > 0 && path != nullptr) *path = record.path;
  fileSelects_.push_back(record);
  return record.result;
}

}  // namespace torix
