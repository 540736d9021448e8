// The driver: the command line, the three commands, file input and output,
// the temporary directory and the external build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "types/types.hpp"

namespace pellux {

// ---- Paths -----------------------------------------------------------------

// The path with its extension replaced by (or extended with) `extension`.
std::string changeFileExt(std::string_view path, std::string_view extension);

struct SplitPath {
  std::string dir;
  std::string name;
  std::string ext;
};
// Directory, name and extension parts of a path; callers use the name.
SplitPath splitFile(std::string_view path);

// The temporary directory, from TMPDIR, TEMP, TMP or TEMPDIR, ending in "/".
std::string getTempDir();
// The rule getTempDir applies to the value it found (empty means none set).
std::string normaliseTempDir(std::string_view value);

// `directory` normalised, then "/" and `name`.
std::string joinPath(std::string_view directory, std::string_view name);

// The path as exactly one word for /bin/sh.
std::string shellQuote(std::string_view path);

// ---- Processes -------------------------------------------------------------

// Runs a command line through /bin/sh and waits: -1 when the shell cannot be
// started, 128 + N when it was ended by signal N, else its exit status.
int execCmd(const std::string& commandLine);

// ---- Files -----------------------------------------------------------------

// The whole file as bytes; IOError "cannot open: PATH" or "errno: N `text`".
std::string readFile(const std::string& path);

// Creates or truncates the file and writes all of `text`; IOError on failure.
void writeFile(const std::string& path, std::string_view text);
// The same for a text given as consecutive pieces.
void writeFile(const std::string& path, std::span<const std::string_view> text);

// Like writeFile, for a file in a directory that others may write to: never
// follows a symbolic link and never writes into a file that is not a regular
// file of the current user.
void writeOwnFile(const std::string& path, std::string_view text);
void writeOwnFile(const std::string& path, std::span<const std::string_view> text);

// ---- Output ----------------------------------------------------------------

// One line on standard output, flushed at once; write failures are ignored.
void printLine(std::string_view text);
// One line on standard error; IOError "cannot write string to file" on a short write.
void errorLine(std::string_view text);

// A command that ends early with one line on standard error and status 1.
struct CommandStop {
  std::string line;
};

// ---- Error report ----------------------------------------------------------

// Where a byte offset falls: 1-based line and column (in bytes), and the
// bounds of its line without the line end. LF, CR LF and a lone CR each end
// a line.
struct SourcePosition {
  std::size_t line = 1;
  std::size_t column = 1;
  std::size_t lineStart = 0;
  std::size_t lineEnd = 0;
};
SourcePosition locateOffset(std::string_view text, std::uint64_t offset);

// The source a command was working on, for pointing at errors in it.
struct LoadedSource {
  std::string path;
  std::string text;
  bool loaded = false;
};

// The whole error report for standard error: the location lines (when the
// error has a position in `source`, or an operating-system reason), then the
// fixed last line "Error: unhandled exception: MSG [Kind]". Every line ends
// in a line feed.
std::string formatErrorReport(const PelluxError& error, const LoadedSource& source, bool colour);

// ---- Commands --------------------------------------------------------------

// Both fill `source` with the input they read, so that the caller can point
// at an error in it.
void compileFile(const std::string& input, const std::string& output, LoadedSource& source);
void runFile(const std::string& input, LoadedSource& source);

// The whole program: arguments without the program name; returns the status.
int runMain(int argc, char** argv);

}  // namespace pellux
