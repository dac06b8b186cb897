// The fixed help text of every control that explains itself on a right click.
#pragma once

#include <span>
#include <string_view>

namespace torix {

struct HelpEntry {
  std::string_view callback;  // callback name of the control ("CC_SLIDEpower")
  std::string_view page;      // panel or tab page the control sits on
  std::string_view text;
};

std::span<const HelpEntry> HelpTable();
const HelpEntry* FindHelp(std::string_view callback);

}  // namespace torix
