// The runtime compiled when pellux itself is built. Its C and object are
// what exec's nim cache would hold after a user's first build, except for
// the paths in the comment nim heads the C with; planting them there turns
// a user's first exec from minutes of compiling the runtime into seconds
// of compiling nim's own library and the program.
//
//   SEED/origin                       the exec cache the seed was built in
//   SEED/@mpellux_runtime.nim.c(.o)   the runtime's C and object
//   SEED/@mpellux_keep.nim.c(.o)      the keeper's
//
// nim reuses an object only when the C it generates is byte for byte the C
// beside it and the object is newer, so a seed of another runtime or
// another nim is compiled over, never linked; what must hold is that
// nobody but root or the user can have changed the seed.
#pragma once

#include <string>
#include <string_view>

#include "pellux/build_directory.hpp"

namespace pellux {

// The seed beside the running binary (runtime-seed/, as the build leaves
// it) or where the package puts it (../lib/pellux/runtime-seed/); "" when
// there is neither.
std::string runtimeSeedDirectory();

// Copies the seed at `seedDirectory` into `nimcache`, the nim cache of the
// exec cache whose path is `cachePath`, with that path in the C's comment.
// False, and nothing planted, when any of it is missing, is not a regular
// file, or could have been changed by another user than root or the
// current one (its owner, mode bits, ACL, or a directory on the way).
bool plantRuntimeSeed(const std::string& seedDirectory, const BuildDirectory& nimcache, std::string_view cachePath);

}  // namespace pellux
