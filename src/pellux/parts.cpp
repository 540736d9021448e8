// Where a text is cut into parts for reading on several threads.
#include "pellux/parts.hpp"

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace pellux {

namespace {

// More threads than this gain little: the writes that follow the reading
// take as long as the reading itself by then.
constexpr std::size_t mostParts = 8;

// The first line start at or after `from` whose byte can begin a form, or
// the text's length.
std::size_t nextLineStartingAForm(std::string_view text, std::size_t from) {
  while (from < text.size()) {
    const void* newline = std::memchr(text.data() + from, '\n', text.size() - from);
    if (!newline) break;
    const std::size_t after = static_cast<std::size_t>(static_cast<const char*>(newline) - text.data()) + 1;
    if (after < text.size() && canBeginForm(text[after])) return after;
    from = after;
  }
  return text.size();
}

}  // namespace

std::size_t PartPlan::defaultMaximumParts() {
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return std::min(static_cast<std::size_t>(std::max(CPU_COUNT(&allowed), 1)), mostParts);
}

Concurrency PartPlan::defaultConcurrency(std::size_t maximumJobs) {
  Concurrency concurrency;
  // One team for every round of the text's reading, printing and emitting.
  auto team = std::make_shared<ThreadTeam>(commandStackBytes);
  concurrency.run = [team](std::span<const std::function<void()>> jobs) { team->run(jobs); };
  concurrency.maximumJobs = maximumJobs;
  return concurrency;
}

std::vector<std::size_t> partStarts(std::string_view text, const PartPlan& plan) {
  const std::size_t count = std::min(plan.maximumParts, text.size() / std::max<std::size_t>(plan.minimumBytes, 1));
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 1; i < count; ++i) {
    // Each search starts past the last start, so the whole cut reads the text
    // at most once.
    const std::size_t start = nextLineStartingAForm(text, std::max(i * (text.size() / count), starts.back() + 1));
    if (start == text.size()) break;
    starts.push_back(start);
  }
  return starts;
}

}  // namespace pellux
