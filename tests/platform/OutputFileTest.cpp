#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/DataFile.h"
#include "support/TempDir.h"

using namespace engine;

namespace {
std::string contentOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

// A picture or a mix goes to the file named, emptied first; a link to a file is written through.
TEST(OutputFile, WritesARegularFileEmptiedFirstAndThroughALink) {
    testing_support::TempDir dir;
    std::ofstream(dir.path / "old.wav") << "a longer earlier content";
    std::filesystem::create_symlink("target.png", dir.path / "link.png");
    for (const char* name : {"new.png", "old.wav", "link.png"}) {
        std::string error;
        OutputFile f = openOutputFile(dir.path / name, error);
        ASSERT_TRUE(f) << name << ": " << error;
        EXPECT_EQ(std::fputs("mix", f.get()), 1) << name;
        f.reset();
        EXPECT_EQ(contentOf(dir.path / name), "mix") << name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path / "link.png"));
    EXPECT_EQ(contentOf(dir.path / "target.png"), "mix");
}

// Nothing that is not a regular file is written, and none of them holds the caller: a FIFO with
// no reader would block the open for ever, one with a reader would take a picture nobody asked
// for, a device would be emptied.
TEST(OutputFile, RefusesAtOnceWhatIsNotARegularFile) {
    testing_support::TempDir dir;
    ASSERT_EQ(mkfifo((dir.path / "unread.wav").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir.path / "read.png").c_str(), 0644), 0);
    int reader = ::open((dir.path / "read.png").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::filesystem::create_directory(dir.path / "folder.png");
    struct Case {
        std::filesystem::path path;
        const char* why;
    };
    const Case cases[] = {
        {dir.path / "unread.wav", "it is a pipe nobody reads"},
        {dir.path / "read.png", "it is not a regular file"},
        {"/dev/null", "it is not a regular file"},
        {dir.path / "folder.png", "Is a directory"},
        {dir.path / "no" / "such.png", "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(openOutputFile(c.path, error)) << c.path;
        EXPECT_EQ(error.rfind("cannot write " + c.path.string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    ::close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path / "read.png"));
}
