#pragma once

#include <string>
#include <string_view>

namespace zel {

// application/x-www-form-urlencoded: letters, digits and "-._~" stay, a blank
// becomes "+", every other byte "%" and two upper-case hex digits.
std::string encodeFormText(std::string_view text);

} // namespace zel
