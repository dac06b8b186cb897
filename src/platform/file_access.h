// Reading and writing the program's own files (settings, parameter,
// calibration, hardware information, record and graph files) so that a
// hand-edited, oversized or odd file never blocks the window, a crash or a
// full disk never leaves half a file or half a line behind, and a name that
// stands for a folder, a FIFO or a device is never written into or replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace torix {

// Far beyond any file the program writes itself (a few kilobytes); a larger
// one is refused before it is read.
inline constexpr size_t kMaxOwnFileBytes = size_t{1} << 20;

// What became of reading or writing a file. A write's failure carries the
// system's words for it ("Permission denied", "No space left on device", or
// for NotRegular "not a regular file (a folder, device or pipe)"); a read's
// callers say it in their own words, so its text is empty.
enum class FileError : uint8_t {
  None,
  Missing,     // not there
  NotRegular,  // a directory, FIFO, device or socket: never opened, written or replaced
  TooLarge,    // more than the limit: nothing was read
  Unreadable,  // there, but opening or reading it failed
  NotWritten,  // a step of the write failed
  BadContent,  // read, but it does not hold what such a file must
  NotChosen,   // the user chose no file
};
using FileResult = Result<void, FileError>;

// The whole file when it is a regular file of at most maxBytes. Never blocks
// on a FIFO or a device.
Result<std::string, FileError> ReadSmallFile(const std::string& path,
                                             size_t maxBytes = kMaxOwnFileBytes);

// The same file handed over in pieces of about a megabyte as it is read, so
// that a large file is never in memory whole: `sized` hears the size the
// file had when opened, `take` each piece in order (false: stop reading).
// The same checks and kinds as ReadSmallFile.
FileResult ReadFileInPieces(const std::string& path, size_t maxBytes,
                            const std::function<void(size_t bytes)>& sized,
                            const std::function<bool(std::string_view piece)>& take);

// Writers refuse a path that names anything but a regular file
// (NotRegular): replacing a folder, a FIFO or a device would destroy it, and
// writing into one may block or reach hardware.

// Done when a file may be written at path: nothing is there yet (a link to a
// file not made yet included) or a regular file, links followed. A loop of
// links is NotWritten with the system's text for it.
FileResult CheckWriteTarget(const std::string& path);

// Done when ReplaceFile could put a new file at path now: the target check
// passes, an existing file may be written and the folder where the new file
// is made beside it takes new files. Lets a writer that replaces the file
// only later (a recording, after its first sample) refuse at once.
FileResult CheckReplaceable(const std::string& path);

// True when both paths name the same file, links followed, also when that
// file does not exist yet (compared by the folder it would be made in).
bool SameFile(const std::string& a, const std::string& b);

// Replaces the file's content with `bytes` so that at every moment the path
// holds either the old file or the new one, whole: the bytes go to a new file
// beside the target, are flushed to the disk and then renamed over it.
// A symbolic link keeps pointing at its file (the link's target is replaced),
// and an existing file keeps its permissions. The temporary file's name
// starts with tempPrefix. On failure the old file is untouched and no
// temporary file is left.
FileResult ReplaceFile(const std::string& path, std::string_view bytes,
                       std::string_view tempPrefix = ".tmp-");

// Appends `bytes` (one or more whole lines) so that they reach the file whole
// or not at all: they go out in one write, and when the disk fills up half
// way the file is cut back to the length it had. Creates a missing file
// (through a link too); refuses anything but a regular file. With
// flushToDisk the bytes are on the disk before it returns.
FileResult AppendWhole(const std::string& path, std::string_view bytes, bool flushToDisk = false);

// Removes the regular file at path; a link stays and loses its file.
// Anything but a regular file is left alone (NotRegular). Done also when
// nothing was there.
FileResult RemoveRegularFile(const std::string& path);

// A write that failed with this errno elsewhere (0: it did not), told the
// way the writers above tell theirs.
FileResult FromErrno(int error);

}  // namespace torix
