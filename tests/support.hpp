// What the tests share and the product does not need: files and directories
// to work in, the outcome of an action that may fail, and values and texts
// the product never builds whole.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emitter/semantic/names.hpp"
#include "emitter/semantic/semantic.hpp"
#include "pellux/stop.hpp"
#include "text/number_text.hpp"
#include "types/types.hpp"

namespace pellux::test_support {

// ---- outcomes ------------------------------------------------------------------

// How an action ended: `kind` is "" when it completed, "stop" for a stop
// (its line is the message), else the error's kind.
struct Outcome {
  std::string kind;
  std::string message;
};

template <typename Action>
Outcome outcomeOf(Action action) {
  try {
    action();
  } catch (const CommandStop& stop) {
    return {"stop", stop.line};
  } catch (const PelluxError& error) {
    return {std::string(error.kind()), error.what()};
  }
  return {};
}

// The message of the stop or error that `action` ends with, or "".
template <typename Action>
std::string failureOf(Action action) {
  return outcomeOf(action).message;
}

// ---- files and directories -------------------------------------------------------

// A fresh directory under /tmp, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    std::string pattern = "/tmp/pellux-test.XXXXXX";
    path_ = ::mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::string makeDir(const std::string& path, mode_t mode) {
  std::filesystem::create_directories(path);
  ::chmod(path.c_str(), mode);
  return path;
}

inline std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void putFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

inline mode_t modeOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

inline std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

// ---- values and texts --------------------------------------------------------------

// A map, which the reader never makes, so that the printer's and the
// emitters' handling of maps can be exercised.
inline CljVal buildMap(CljArena& arena, std::span<const CljPair> pairs) {
  CljVal map;
  map.kind = ckMap;
  map.size = static_cast<std::uint32_t>(pairs.size());
  void* copy = pairs.empty() ? nullptr : arena.allocate(pairs.size_bytes());
  if (copy != nullptr) std::memcpy(copy, pairs.data(), pairs.size_bytes());
  map.dataPayload = copy;
  return map;
}

// The float text rule's text of a value.
inline std::string floatText(double value) {
  std::string out;
  appendFloatText(out, value);
  return out;
}

// The readable identifier a Clojure name suggests.
inline std::string nimCandidate(std::string_view name) {
  std::string out;
  semantic::appendNimCandidate(out, name);
  return out;
}

// Both passes of the semantic translation over the forms of a text, and
// the module.
inline std::string emitSemanticProgram(std::span<const CljVal> forms, std::string_view sourcePath,
                                       std::string_view sourceText) {
  SemanticEmitter emitter(sourcePath, sourceText);
  for (const CljVal& form : forms) emitter.survey(form);
  for (const CljVal& form : forms) emitter.addForm(form);
  return emitter.finish();
}

}  // namespace pellux::test_support
