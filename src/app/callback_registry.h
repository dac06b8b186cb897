// Callbacks by the names the layout file gives them ("CC_BTNRun", ...). Each
// module adds its own; start-up binds them to the controls and refuses a
// layout that names a callback nobody provides.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace torix {

class CallbackRegistry {
 public:
  void Add(const std::string& name, Callback callback) { callbacks_[name] = std::move(callback); }
  const Callback* Find(const std::string& name) const {
    auto it = callbacks_.find(name);
    return it == callbacks_.end() ? nullptr : &it->second;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& [name, cb] : callbacks_) names.push_back(name);
    return names;
  }

 private:
  std::map<std::string, Callback> callbacks_;
};

}  // namespace torix
