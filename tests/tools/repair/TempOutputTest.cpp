// The temporary file the repair writes: made only where nothing is, a planted link included,
// written through its one descriptor, renamed onto the output, and never left behind.
#include "TempOutput.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The names a TempOutput can choose when its random source gives 0, 1, 2, …
zmtr::NameSource counting() {
    auto next = std::make_shared<std::uint64_t>(0);
    return [next] { return (*next)++; };
}
fs::path nameNumber(const fs::path& output, int number) {
    return output.parent_path() / ("." + output.filename().string() + ".zmtr-" + std::to_string(number));
}

void writeAll(zmtr::TempOutput& file, const std::string& bytes) {
    ASSERT_EQ(file.writeAt(0, bytes.data(), bytes.size()), 0);
}

TEST(TempOutput, ALinkPlantedAtEveryNameItCanChooseIsNeverFollowed) {
    TempDir dir;
    const fs::path output = dir / "out.mp4", victim = dir / "victim";
    testsupport::writeFile(victim, "precious");
    for (int number = 0; number < zmtr::TempOutput::kNameAttempts; ++number)
        fs::create_symlink(victim, nameNumber(output, number));
    try {
        zmtr::TempOutput file(output, 0644, counting());
        FAIL() << "made a file where every name was taken";
    } catch (const zmtr::RepairIoError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Cannot write " + output.string() + ": ", 0), 0u) << error.what();
        EXPECT_EQ(std::string(error.what()).find(".zmtr-"), std::string::npos) << error.what();
    }
    EXPECT_EQ(testsupport::readFile(victim), "precious");

    // With one name left it takes that one, and the links stay as they were.
    fs::remove(nameNumber(output, zmtr::TempOutput::kNameAttempts - 1));
    {
        zmtr::TempOutput file(output, 0644, counting());
        writeAll(file, "mended");
        file.commit({});
    }
    EXPECT_EQ(testsupport::readFile(output), "mended");
    EXPECT_FALSE(fs::is_symlink(output));
    EXPECT_EQ(testsupport::readFile(victim), "precious");
    for (int number = 0; number + 1 < zmtr::TempOutput::kNameAttempts; ++number)
        EXPECT_TRUE(fs::is_symlink(nameNumber(output, number))) << number;
}

TEST(TempOutput, IsRemovedUnlessCommittedAndReplacedNameIsRefused) {
    TempDir dir;
    const fs::path output = dir / "out.mp4";
    {
        zmtr::TempOutput file(output, 0644, counting());
        writeAll(file, "half");
        EXPECT_TRUE(fs::exists(nameNumber(output, 0)));
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // Someone puts a link to their file in its place: it is not renamed onto the output.
    testsupport::writeFile(dir / "victim", "precious");
    {
        zmtr::TempOutput file(output, 0644, counting());
        writeAll(file, "mended");
        fs::remove(nameNumber(output, 0));
        fs::create_symlink(dir / "victim", nameNumber(output, 0));
        EXPECT_THROW(file.commit({}), zmtr::RepairIoError);
    }
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(testsupport::readFile(dir / "victim"), "precious");
}

TEST(TempOutput, EmptyingStartsTheFileAgainAndAStopKeepsItFromTheOutput) {
    TempDir dir;
    const fs::path output = dir / "out.mp4";
    {
        zmtr::TempOutput file(output, 0644, counting());
        writeAll(file, "a longer first attempt");
        file.empty();
        writeAll(file, "short");
        file.commit({});
    }
    EXPECT_EQ(testsupport::readFile(output), "short");

    std::atomic<bool> stop{true};
    zmtr::RepairContext stopped;
    stopped.stop = &stop;
    {
        zmtr::TempOutput file(output, 0644, counting());
        writeAll(file, "never");
        EXPECT_THROW(file.commit(stopped), zmtr::RepairStopped);
    }
    EXPECT_EQ(testsupport::readFile(output), "short");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A range of another file copied in, by the kernel, or through memory where the kernel cannot
// copy between the two (a source on another file system).
TEST(TempOutput, CopiesARangeOfAnotherFileToAnOffset) {
    TempDir dir;
    std::vector<fs::path> sources{dir / "source"};
    if (fs::is_directory("/dev/shm")) sources.push_back(fs::path("/dev/shm") / ("zmtr-copy-" + std::to_string(::getpid())));
    std::string bytes(9 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    for (const fs::path& source : sources) {
        testsupport::writeFile(source, bytes);
        const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const fs::path output = dir / "out.mp4";
        {
            zmtr::TempOutput file(output, 0644);
            writeAll(file, "head");
            EXPECT_EQ(file.copyFrom(fd, 100, 4, bytes.size() - 200), 0) << source;
            EXPECT_EQ(file.copyFrom(fd, bytes.size() - 50, 4 + bytes.size() - 200, 100), EIO) << "past the source's end";
            file.commit({});
        }
        ::close(fd);
        const std::string copied = testsupport::readFile(output);
        EXPECT_EQ(copied.substr(0, 4), "head");
        EXPECT_TRUE(copied.substr(4, bytes.size() - 200) == bytes.substr(100, bytes.size() - 200)) << source;
        fs::remove(source);
        fs::remove(output);
    }
}

}  // namespace
