// File input and output and the two standard streams, on plain file
// descriptors: nothing is buffered behind the program's back, so a line that
// has been "printed" has really been handed to the system.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pellux {

// The whole file as bytes; IOError "cannot open: PATH" or "errno: N `text`".
std::string readFile(const std::string& path);

// Creates or truncates the file and writes all of `text`, given as
// consecutive pieces; IOError on failure.
void writeFile(const std::string& path, std::span<const std::string_view> text);

// Like writeFile, for a file in a directory that others may write to: never
// follows a symbolic link and never writes into a file that is not a regular
// file of the current user.
void writeOwnFile(const std::string& path, std::span<const std::string_view> text);

// One line on standard output, flushed at once; write failures are ignored.
void printLine(std::string_view text);
// One line on standard error; IOError "cannot write string to file" on a short write.
void errorLine(std::string_view text);

}  // namespace pellux
