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

// A picture or a mix goes to the file named, emptied first; a link to a file is written through;
// a FIFO somebody reads and a device take the bytes as they are.
TEST(OutputFile, WritesAFileThroughALinkAndToAReadFifoOrADevice) {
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

    ASSERT_EQ(mkfifo((dir.path / "read.png").c_str(), 0644), 0);
    int reader = ::open((dir.path / "read.png").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string error;
    OutputFile f = openOutputFile(dir.path / "read.png", error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(std::fputs("mix", f.get()), 1);
    f.reset();
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 3);
    EXPECT_STREQ(got, "mix");
    ::close(reader);
    EXPECT_TRUE(openOutputFile("/dev/null", error)) << error;
}

// What cannot take the bytes is refused at once, and says so: above all a FIFO nobody reads,
// whose open would otherwise wait for a reader for ever.
TEST(OutputFile, RefusesAtOnceWhatCannotBeWritten) {
    testing_support::TempDir dir;
    ASSERT_EQ(mkfifo((dir.path / "unread.wav").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.path / "folder.png");
    struct Case {
        std::filesystem::path path;
        const char* why;
    };
    const Case cases[] = {
        {dir.path / "unread.wav", "it is a pipe nobody reads"},
        {dir.path / "folder.png", "Is a directory"},
        {dir.path / "no" / "such.png", "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(openOutputFile(c.path, error)) << c.path;
        EXPECT_EQ(error, "cannot write " + c.path.string() + ": " + c.why);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path / "unread.wav"));
}
