// The names every namespace starts with, as Clojure 1.11 maps them: what
// syntax-quote resolves a bare symbol against.
#pragma once

#include <optional>
#include <string_view>

namespace pellux::clojure {

// A public var of clojure.core, which a namespace refers unless told not to.
bool isClojureCoreName(std::string_view name);
// A special form, which syntax-quote leaves unqualified.
bool isSpecialFormName(std::string_view name);
// The full name of a class of java.lang by its short name ("String" gives
// "java.lang.String").
std::optional<std::string_view> javaLangClass(std::string_view name);

}  // namespace pellux::clojure
