// The lengths of the lines `pellux read` writes for a source, for the read
// floor: one write per printed form, line feed included. A printed form may
// hold line feeds of its own (strings print their bytes raw), so the lines
// cannot be found by splitting the output. Built with pellux's reader and
// printer; prints nothing else.
//
//   lines INPUT OUT   writes each length as 8 bytes, native byte order

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reader/reader.hpp"
#include "text/printer.hpp"
#include "types/types.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: lines INPUT OUT\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const pellux::ReadResult result = pellux::readAll(text);
  std::vector<std::uint64_t> lengths;
  std::string line;
  for (const pellux::CljVal& form : result.forms) {
    line.clear();
    pellux::appendPrinted(line, form);
    lengths.push_back(line.size() + 1);
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out || std::fwrite(lengths.data(), sizeof lengths[0], lengths.size(), out) != lengths.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
