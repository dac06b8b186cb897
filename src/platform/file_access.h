// Reading and replacing the program's own small files (settings, parameter,
// calibration and hardware information files) so that a hand-edited,
// oversized or odd file never blocks the window, and a crash or a full disk
// never leaves half a file behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torix {

// Far beyond any file the program writes itself (a few kilobytes); a larger
// one is refused before it is read.
inline constexpr size_t kMaxOwnFileBytes = size_t{1} << 20;

enum class FileRead {
  Ok,
  Missing,     // not there, or no regular file (directory, FIFO, device)
  TooLarge,    // more than the limit: nothing was read
  Unreadable,  // there, but opening or reading it failed
};

// The whole file into *text when it is a regular file of at most maxBytes.
// Never blocks on a FIFO or a device. *text is cleared unless Ok.
FileRead ReadSmallFile(const std::string& path, std::string* text,
                       size_t maxBytes = kMaxOwnFileBytes);

// Replaces the file's content with `bytes` so that at every moment the path
// holds either the old file or the new one, whole: the bytes go to a new file
// beside the target, are flushed to the disk and then renamed over it.
// A symbolic link keeps pointing at its file (the link's target is replaced),
// and an existing file keeps its permissions. The temporary file's name
// starts with tempPrefix. Returns 0, or the errno of the failing step; the
// old file is then untouched and no temporary file is left.
int ReplaceFile(const std::string& path, std::string_view bytes,
                std::string_view tempPrefix = ".tmp-");

}  // namespace torix
