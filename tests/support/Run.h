#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testing_support {
// Runs a shell command line made by the test itself; returns its exit status, output in out.
inline int runCommand(const std::string& cmd, std::string& out) {
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    char buf[4096];
    out.clear();
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace testing_support
