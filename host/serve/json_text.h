// Just enough JSON for the page's answers: strings quoted so any bytes a
// module or a panel file hands over stay valid JSON. UTF-8 passes through;
// a byte that is not part of a well-formed UTF-8 sequence (a Latin-1 title,
// say) becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace host::serve {

std::string json_string(std::string_view text);

}  // namespace host::serve
