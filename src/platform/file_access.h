// Reading and writing the program's own files (settings, parameter,
// calibration, hardware information, record and graph files) so that a
// hand-edited, oversized or odd file never blocks the window, a crash or a
// full disk never leaves half a file or half a line behind, and a name that
// stands for a folder, a FIFO or a device is never written into or replaced.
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
  Missing,     // not there
  NotRegular,  // a directory, FIFO, device or socket: never opened
  TooLarge,    // more than the limit: nothing was read
  Unreadable,  // there, but opening or reading it failed
};

// The whole file into *text when it is a regular file of at most maxBytes.
// Never blocks on a FIFO or a device. *text is cleared unless Ok.
FileRead ReadSmallFile(const std::string& path, std::string* text,
                       size_t maxBytes = kMaxOwnFileBytes);

// Writers refuse a path that names anything but a regular file: replacing a
// folder, a FIFO or a device would destroy it, and writing into one may
// block or reach hardware. Apart from the errno values, which are positive.
inline constexpr int kNotRegularFile = -1;

// 0 when a file may be written at path: nothing is there yet (a link to a
// file not made yet included) or a regular file, links followed.
// kNotRegularFile, or the errno of the look (ELOOP for a loop of links).
int CheckWriteTarget(const std::string& path);

// 0 when ReplaceFile could put a new file at path now: the target check
// passes, an existing file may be written and the folder where the new file
// is made beside it takes new files. Lets a writer that replaces the file
// only later (a recording, after its first sample) refuse at once.
int CheckReplaceable(const std::string& path);

// True when both paths name the same file, links followed, also when that
// file does not exist yet (compared by the folder it would be made in).
bool SameFile(const std::string& a, const std::string& b);

// A write's error in words for a message: "not a regular file (a folder,
// device or pipe)" or the system's text for the errno.
std::string WriteErrorText(int error);

// Replaces the file's content with `bytes` so that at every moment the path
// holds either the old file or the new one, whole: the bytes go to a new file
// beside the target, are flushed to the disk and then renamed over it.
// A symbolic link keeps pointing at its file (the link's target is replaced),
// and an existing file keeps its permissions. The temporary file's name
// starts with tempPrefix. Returns 0, or the errno of the failing step; the
// old file is then untouched and no temporary file is left. Anything but a
// regular file at path is refused with kNotRegularFile.
int ReplaceFile(const std::string& path, std::string_view bytes,
                std::string_view tempPrefix = ".tmp-");

// Appends `bytes` (one or more whole lines) so that they reach the file whole
// or not at all: they go out in one write, and when the disk fills up half
// way the file is cut back to the length it had. Creates a missing file
// (through a link too); refuses anything but a regular file. With
// flushToDisk the bytes are on the disk before it returns. 0 or the error
// as for ReplaceFile.
int AppendWhole(const std::string& path, std::string_view bytes, bool flushToDisk = false);

// Removes the regular file at path; a link stays and loses its file.
// Anything but a regular file is left alone (kNotRegularFile). 0 also when
// nothing was there.
int RemoveRegularFile(const std::string& path);

}  // namespace torix
