#pragma once
#include <string>
#include <string_view>

namespace eng {

// Only plain http and https addresses are ever handed to the system: no other scheme, no
// spaces or control characters, nothing that a program could take as an option.
bool is_openable_url(std::string_view address);

// Starts the desktop's web browser on `address` without a shell (the address is one
// argument to xdg-open). Does nothing for an address that is not openable.
bool launch_browser(const std::string& address);

}  // namespace eng
