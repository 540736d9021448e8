// File input and output and the two standard streams, on plain file
// descriptors: nothing is buffered behind the program's back, so a line that
// has been "printed" has really been handed to the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pellux {

// The whole file as bytes, but never more than `maxBytes` of it (reading
// stops there); IOError "cannot open: PATH" or "errno: N `text`".
std::string readFile(const std::string& path, std::size_t maxBytes = SIZE_MAX);

// Writes all of `text`, given as consecutive pieces, to the file: into a new
// file in the same directory, renamed over the old one when complete, so that
// a failure leaves the old file as it was and no partial file. A new file
// gets the process's default permissions, a replaced one keeps its
// permission bits; a symbolic link is followed to the file it names; a device
// or a FIFO is written into. IOError "cannot open: PATH" or "cannot write
// string to file".
void writeFile(const std::string& path, std::span<const std::string_view> text);

// One line on standard output, flushed at once; write failures are ignored.
void printLine(std::string_view text);
// The same for a line that already ends in its line feed: one write.
void printLineEnded(std::string_view line);
// One line on standard error; IOError "cannot write string to file" on a short write.
void errorLine(std::string_view text);

}  // namespace pellux
