// Reading the damaged file: views from windows that slide forward give the file's bytes
// wherever they fall against the windows' blocks, walking forward, back and past the end; a file
// that shrinks while it is read is a read error.
#include "InputFile.h"

#include "RepairTypes.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace {

namespace fs = std::filesystem;

TEST(InputFile, ViewsGiveTheFileBytesWhereverTheyFall) {
    testsupport::TempDir dir;
    std::mt19937 random(11);
    std::string bytes(11 << 20, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    testsupport::writeFile(dir / "data", bytes);
    zmtr::mp4::InputFile file(dir / "data");
    ASSERT_EQ(file.size(), bytes.size());

    const auto check = [&](std::uint64_t offset, std::size_t count) {
        const auto view = file.view(offset, count);
        const std::size_t expected = offset >= bytes.size() ? 0 : std::min<std::size_t>(count, bytes.size() - offset);
        ASSERT_EQ(view.size(), expected) << offset;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data()), view.size()), bytes.substr(offset, expected)) << offset;
    };
    // A forward walk in small and large steps, views straddling each block's end.
    std::uniform_int_distribution<std::size_t> step(1, 600000), count(1, zmtr::mp4::InputFile::windowCapacity);
    for (std::uint64_t offset = 0; offset < bytes.size(); offset += step(random)) check(offset, count(random));
    for (const std::uint64_t offset : {std::uint64_t{4 << 20} - 3, std::uint64_t{4 << 20} - 3 + 1, std::uint64_t{0}, std::uint64_t{8 << 20}}) {
        check(offset, zmtr::mp4::InputFile::windowCapacity);  // back to the start and forward again
    }
    // From picture to picture, looking back at the sound before each, as the scan walks.
    for (std::uint64_t offset = 1000; offset + 70000 < bytes.size(); offset += 60000) {
        check(offset + 60000, 100);
        check(offset + 200, 300);
    }
    // Byte by byte, as the search through damage goes, with views of every length.
    for (std::uint64_t offset = 3 << 20; offset < (4 << 20) + 100000; offset += 5) check(offset, offset % 20000 + 1);
    check(bytes.size() - 10, 100);  // cut short at the end
    check(bytes.size(), 4);

    std::string read(1000, '\0');
    EXPECT_EQ(file.readAt(bytes.size() - 500, reinterpret_cast<std::uint8_t*>(read.data()), read.size()), 500u);
    EXPECT_EQ(read.substr(0, 500), bytes.substr(bytes.size() - 500));
}

TEST(InputFile, AFileThatShrinksWhileReadIsAReadError) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "data", std::string(1 << 20, 'x'));
    zmtr::mp4::InputFile file(dir / "data");
    EXPECT_EQ(file.view(0, 100).size(), 100u);
    fs::resize_file(dir / "data", 4096);
    EXPECT_THROW(file.view(512 << 10, 100), zmtr::RepairIoError);
    std::uint8_t byte = 0;
    EXPECT_THROW(file.readAt(8192, &byte, 1), zmtr::RepairIoError);
}

}  // namespace
