// Names and text from outside files, made safe to put in a message: a NUL
// would cut the message short wherever it passes through a C string, and
// other control bytes would garble the terminal that shows it.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The text with every control byte, DEL and byte that is not part of valid
// UTF-8 written as \xNN; printable ASCII and valid UTF-8 stay as they are.
std::string printable(std::string_view text);

}  // namespace host
