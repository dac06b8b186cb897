// What became of an operation that can fail: done (with its value, if it has
// one), or the kind of failure and the text a user reads about it. Each area
// has its own enum class of kinds (the link's, the identification's, a
// file's), whose member None means done; callers decide on the kind, never on
// the text.
#pragma once

#include <string>
#include <utility>

namespace torix {

template <class T, class Kind>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
  Result(Kind error, std::string text = {})      // NOLINT: a kind is a failure
      : error_(error), text_(std::move(text)) {}

  bool ok() const { return error_ == Kind::None; }
  explicit operator bool() const { return ok(); }
  Kind error() const { return error_; }
  // Why it failed, in the user's words; empty where the area keeps its text
  // elsewhere (the link's in statusText).
  const std::string& text() const { return text_; }
  // Only meaningful on success.
  const T& value() const { return value_; }
  T& value() { return value_; }

 private:
  T value_{};
  Kind error_ = Kind::None;
  std::string text_;
};

template <class Kind>
class [[nodiscard]] Result<void, Kind> {
 public:
  Result() = default;
  Result(Kind error, std::string text = {})  // NOLINT: a kind is a failure
      : error_(error), text_(std::move(text)) {}

  bool ok() const { return error_ == Kind::None; }
  explicit operator bool() const { return ok(); }
  Kind error() const { return error_; }
  const std::string& text() const { return text_; }

 private:
  Kind error_ = Kind::None;
  std::string text_;
};

}  // namespace torix
