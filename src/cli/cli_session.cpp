/*
 * Passes session messages to the handler if one is set, otherwise to stderr, and answers file
 * choices with the path given ahead.
 */
#include "cli/cli_session.h"

#include <cstdio>

namespace torix::cli {

void CliAnswers::Message(const std::string& title, const std::string& text) {
  if (onMessage) {
    onMessage(title, text);
    return;
  }
  std::fprintf(stderr, "torix-cli: %s %s\n", title.c_str(), text.c_str());
}

bool CliAnswers::ChooseHwInfoFile(std::string* path) {
  if (fileAnswer.empty()) return false;
  *path = fileAnswer;
  return true;
}

}  // namespace torix::cli
