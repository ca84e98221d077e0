#pragma once
// Which addresses the browser page hands to window.open: any scheme (https:, the stores' market:
// and amzn:) except those that carry script or reach into the browser itself.

#include <string>

namespace app {

bool openableInBrowser(const std::string& address);

}  // namespace app
