#pragma once
// Starting the game as a child process by PID, without a shell: for signals, closed pipes and
// kill -9 tests.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

inline std::string nanadayPath() {
    return std::string(NANADAY_TEST_BINARY_DIR) + "/app/nanaday";
}

constexpr int kClosed = -2;  // the stream is closed in the child

// Starts program with args; its standard output and error go to outFd and errFd (-1: /dev/null,
// kClosed: not open at all).
inline pid_t spawn(const std::vector<std::string>& args, int outFd = -1, int errFd = -1) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(outFd >= 0 ? outFd : null, 1);
        dup2(errFd >= 0 ? errFd : null, 2);
        if (null > 2) close(null);
        if (outFd == kClosed) close(1);
        if (errFd == kClosed) close(2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The exit status, 128 + the signal for a killed child, or -1 when it did not end in time (it is
// killed then).
inline int waitExit(pid_t pid, double timeoutSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

inline std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits until the file holds the text; false after the timeout.
inline bool waitForText(const std::filesystem::path& file, const std::string& text, double timeoutSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < end) {
        if (readText(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace testing_support
