// "Did you mean" for names people type: the known name closest to a misspelt
// one, when it is close enough to be the likely intent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Edits (insert, delete, replace a character, swap two neighbours) between two
// names, letters compared regardless of case.
size_t edit_distance(std::string_view a, std::string_view b);

// The candidate nearest to `name`, if within about a third of its length;
// nullopt when none is near or `name` itself is among them.
std::optional<std::string> nearest_name(std::string_view name, const std::vector<std::string>& candidates);

// "; did you mean 'X'?" or nothing.
std::string did_you_mean(std::string_view name, const std::vector<std::string>& candidates);

}  // namespace host
