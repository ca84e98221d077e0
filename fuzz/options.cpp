// Command-line options: NUL-separated arguments. Any list is options or one usage error, and a
// list that parses means the same when given again in its canonical spelling.
#include "app/Options.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input = fuzz::text(data, size);
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t i = 0; i <= input.size(); ++i)
        if (i == input.size() || input[i] == '\0') {
            args.push_back(input.substr(start, i - start));
            start = i + 1;
        }
    app::ParseResult r = app::parseOptions(args);
    if (!r.error.empty()) return 0;
    (void)r.options.windowOnly();
    (void)app::usage();
    // The same options spelled "--name value" and "--name=value" parse to the same result.
    std::vector<std::string> spaced, joined;
    const app::Options& o = r.options;
    for (size_t i = 0; i < o.given.size(); ++i) {
        const app::OptionEntry* entry = nullptr;
        for (auto& s : app::optionTable())
            if (s.name == o.given[i]) entry = &s;
        if (!entry) fuzz::broken("a given option is not in the table: " + o.given[i]);
        spaced.push_back(o.given[i]);
        if (!entry->value.empty()) spaced.push_back(o.values[i]);
        joined.push_back(entry->value.empty() ? o.given[i] : o.given[i] + "=" + o.values[i]);
    }
    for (auto* spelling : {&spaced, &joined}) {
        app::ParseResult again = app::parseOptions(*spelling);
        // A value that starts with "--" only works joined; the spaced spelling may refuse it.
        if (spelling == &spaced && !again.error.empty()) continue;
        if (!again.error.empty() || !(again.options == o))
            fuzz::broken("another spelling of the same options parses differently: " + again.error);
    }
    return 0;
}
