// The page's answers as JSON, built with nlohmann::json in the order their
// fields are given. Any bytes a module or a panel file hands over stay valid
// JSON: UTF-8 passes through, and what is not well-formed UTF-8 (a Latin-1
// title, an overlong form, a surrogate) becomes U+FFFD.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace host::serve {

using Json = nlohmann::ordered_json;

std::string json_text(const Json& value);

}  // namespace host::serve
