/*
 * Turns a JSON value into compact text, keeping non-ASCII as UTF-8 and replacing ill-formed bytes
 * instead of throwing.
 */
#include "json_text.h"

namespace host::serve {

std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace host::serve
