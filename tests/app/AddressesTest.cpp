// What the browser page lets window.open have.
#include <gtest/gtest.h>

#include "app/web/Addresses.h"

TEST(BrowserAddresses, WebAndStoreAddressesOpenScriptAndLocalOnesDoNot) {
    struct Case {
        const char* address;
        bool opens;
    };
    // Only the scheme decides. A change of case or a leading space does not alter the answer for
    // javascript, and an address is refused when its scheme is absent, empty or starts with a
    // digit, as in 1http.
    const Case cases[] = {
        {"https://play.google.com/store/apps/details?id=com.quillfen.nanaday", true},
        {"http://example.org/privacy", true},
        {"amzn://apps/android?p=com.quillfen.nanaday", true},
        {"market://details?id=x", true},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {" javascript:alert(1)", false},
        {"data:text/html,<script>1</script>", false},
        {"vbscript:x", false},
        {"file:///etc/passwd", false},
        {"blob:https://a/b", false},
        {"about:blank", false},
        {"", false},
        {"no scheme here", false},
        {":nothing", false},
        {"1http://x", false},
    };
    // The address is printed on failure because the rows share one expectation.
    for (const Case& c : cases) EXPECT_EQ(app::openableInBrowser(c.address), c.opens) << c.address;
}
