// "Did you mean": the known name closest to one that was not found, for
// messages about misspelt options, verbs and variables.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

// Edits (insert, delete, replace, swap two neighbours) between two names,
// ignoring case.
size_t name_distance(std::string_view a, std::string_view b);

// The candidate closest to `name`, when it is close enough to be a slip of the
// keyboard rather than another name altogether.
std::optional<std::string> nearest_name(std::string_view name, std::span<const std::string_view> candidates);
std::optional<std::string> nearest_name(std::string_view name, std::span<const std::string> candidates);

}  // namespace host
