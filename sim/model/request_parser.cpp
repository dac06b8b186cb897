/*
 * Feed appends bytes to one buffer and Next cuts at most one result off its front, so a caller
 * drains it by repeating Next until nothing comes back.
 */
#include "sim/model/request_parser.h"

#include <algorithm>

namespace torix::sim {

void RequestParser::Feed(const uint8_t* data, size_t count) {
  buffer_.insert(buffer_.end(), data, data + count);
}

void RequestParser::Clear() {
  buffer_.clear();
  badHeaderReported_ = false;
}

std::optional<ParsedRequest> RequestParser::Next() {
  while (true) {
    auto sync = std::find(buffer_.begin(), buffer_.end(), kSyncByte);
    buffer_.erase(buffer_.begin(), sync);
    // No sync byte is left, so the bad run ends here and the next broken header is reported again.
    if (buffer_.empty()) badHeaderReported_ = false;
    if (buffer_.size() < kHeaderSize) return std::nullopt;

    const auto header = CheckHeader(buffer_.data());
    if (!header || header->length > kMaxPayload) {
      // Resynchronise on the next sync byte after this one.
      buffer_.erase(buffer_.begin());
      if (badHeaderReported_) continue;
      badHeaderReported_ = true;
      ParsedRequest bad;
      bad.kind = ParsedRequest::Kind::BadHeader;
      return bad;
    }
    const size_t total = kHeaderSize + header->length;
    // The header stays buffered and is checked again on the next call, once more bytes are in.
    if (buffer_.size() < total) return std::nullopt;

    ParsedRequest request;
    request.header = *header;
    const uint8_t* payload = buffer_.data() + kHeaderSize;
    if (header->length > 0 && !CheckPayload(payload, *header)) {
      request.kind = ParsedRequest::Kind::BadPayload;
    } else {
      request.payload.assign(payload, payload + header->length);
    }
    // Erase only after the copy, because payload points into buffer_; a bad payload is dropped
    // whole.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(total));
    badHeaderReported_ = false;
    return request;
  }
}

}  // namespace torix::sim
