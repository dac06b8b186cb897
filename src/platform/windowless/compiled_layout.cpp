#include "platform/windowless/compiled_layout.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace torix {

// Written at build time from the layout file (cmake/EmbedText.cmake).
extern const char kCompiledLayoutXml[];
extern const std::size_t kCompiledLayoutXmlSize;

std::string_view CompiledLayoutXml() { return {kCompiledLayoutXml, kCompiledLayoutXmlSize}; }

const std::map<std::string, LayoutValues>& CompiledLayoutValues() {
  static const std::map<std::string, LayoutValues> values = [] {
    std::string error;
    auto parsed = ParseLayoutValues(std::string(CompiledLayoutXml()), &error);
    if (!error.empty()) {
      // The build took a layout it cannot read: controls without their
      // ranges and items would take values the window refuses.
      std::fprintf(stderr, "built-in window layout: %s\n", error.c_str());
      std::abort();
    }
    return parsed;
  }();
  return values;
}

}  // namespace torix
