// File input and output and the two standard streams, on plain file
// descriptors: nothing is buffered behind the program's back, so a line that
// has been "printed" has really been handed to the system.
//
// Outputs are written into a new file beside their place and renamed over
// it once complete, so that a failure leaves the old file as it was and no
// partial file. pellux follows symbolic links to an output only where the
// kernel's own protection (fs.protected_symlinks) would, whatever that
// setting: never another user's link in a directory that others may write
// to, unless that user owns the directory; and it never replaces another
// user's file there either. A replaced file is never handed to another
// owner.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pellux {

// The whole file as bytes, but never more than `maxBytes` of it (reading
// stops there). When the file is a regular one, `refuseSize` (if given) is
// first called with its size, and may throw before anything is read.
// IOError "cannot open: PATH" or "errno: N `text`".
std::string readFile(const std::string& path, std::size_t maxBytes = SIZE_MAX,
                     void (*refuseSize)(std::uint64_t) = nullptr);

// A new file, written in full under a fresh name in a directory, that takes
// the place of `name` there when committed. One never committed is removed.
class PendingFile {
 public:
  // Writes the pieces of `text` in order into a new file of the directory
  // open at `directory` (which may be closed afterwards), with the
  // permission bits `mode` whatever the umask, or the process's default.
  // IOError "cannot open: SHOWNPATH" or "cannot write string to file".
  PendingFile(int directory, std::string name, std::string shownPath, std::span<const std::string_view> text,
              std::optional<mode_t> mode);
  ~PendingFile();
  PendingFile(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  PendingFile& operator=(PendingFile&&) = delete;

  // Renames the new file over `name`; IOError "cannot open: SHOWNPATH".
  void commit();

 private:
  int directory_ = -1;
  std::string name_;
  std::string shownPath_;
  std::string temporary_;  // "" once committed or moved from
};

// An output written in full but not yet in its place: commit() puts it there
// (a rename; for a device or a FIFO, which cannot be replaced, the write into
// it). Dropped before that, it leaves no trace. `text` must outlive it.
class PreparedOutput {
 public:
  PreparedOutput(std::string target, std::optional<PendingFile> file, std::span<const std::string_view> text)
      : target_(std::move(target)), file_(std::move(file)), text_(text) {}
  // The path it replaces: the output path, after the links it may follow.
  const std::string& target() const { return target_; }
  void commit();

 private:
  std::string target_;
  std::optional<PendingFile> file_;        // empty for a device or a FIFO
  std::span<const std::string_view> text_;  // written into one of those
};

// An output the user named (compile's, build's module). The new file gets
// the old one's permission bits when it was the user's own, else the
// process's default. IOError "cannot open: PATH" (a link or a file that
// must not be followed or replaced: "Operation not permitted") or "cannot
// write string to file".
PreparedOutput prepareOutput(const std::string& path, std::span<const std::string_view> text);
void writeFile(const std::string& path, std::span<const std::string_view> text);

// An output the user never named (build's runtime module): never written
// through any link, and it replaces only a regular file of the user's own
// whose text begins with `mustBegin` (else "cannot open: PATH" with "File
// exists", or "Operation not permitted" for anything but a regular file of
// the user's own).
PreparedOutput prepareOwnOutput(const std::string& path, std::span<const std::string_view> text,
                                std::string_view mustBegin);

// One line on standard output, flushed at once; write failures are ignored.
void printLine(std::string_view text);
// The same for a line that already ends in its line feed: one write.
void printLineEnded(std::string_view line);
// One line on standard error; IOError "cannot write string to file" on a short write.
void errorLine(std::string_view text);
// One line on standard error where nothing can be done if it does not get there.
void noteLine(std::string_view text);

}  // namespace pellux
