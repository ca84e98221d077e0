/*
 * Judges an address by its scheme alone, the part before the first colon; an address without one
 * is refused.
 */
#include "app/web/Addresses.h"

#include <algorithm>
#include <cctype>

namespace app {

bool openableInBrowser(const std::string& address) {
    auto colon = address.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme = address.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0])) ||
        !std::all_of(scheme.begin(), scheme.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }))
        return false;
    // Schemes ignore case, so "JavaScript" has to be lowered before it is compared with the list.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* refused : {"javascript", "data", "vbscript", "file", "blob", "filesystem", "about"})
        if (scheme == refused) return false;
    return true;
}

}  // namespace app
