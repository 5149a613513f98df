// A cut Matroska file is told by its structure before any cluster is read: the Segment states
// a size that runs past the end of the file.
#include "MatroskaStructure.h"

#include "RepairProtocol.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;

// An EBML header (DocType "matroska"), then a Segment with `sizeField` as its size and
// `bytesAfter` bytes of data.
std::string matroskaFile(const std::string& sizeField, std::size_t bytesAfter) {
    const std::string docType = std::string("\x42\x82\x88", 3) + "matroska";
    std::string file = std::string("\x1A\x45\xDF\xA3", 4) + static_cast<char>(0x80 | docType.size()) + docType;
    return file + std::string("\x18\x53\x80\x67", 4) + sizeField + std::string(bytesAfter, '\0');
}

TEST(MatroskaStructure, ASegmentRunningPastTheEndOfTheFileIsACut) {
    struct Case {
        const char* what;
        std::string bytes;
        bool cut;
    };
    const Case cases[] = {
        {"one-byte size, whole", matroskaFile("\x90", 16), false},
        {"one-byte size, cut", matroskaFile("\x90", 15), true},
        {"eight-byte size, whole", matroskaFile(std::string("\x01\0\0\0\0\0\x10\0", 8), 4096), false},
        {"eight-byte size, cut", matroskaFile(std::string("\x01\0\0\0\0\0\x10\0", 8), 4095), true},
        {"data past the segment", matroskaFile("\x84", 64), false},
        {"unknown size (a live recording)", matroskaFile(std::string("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8), 8), false},
        {"no EBML header", std::string(64, '\x42'), false},
        {"ends inside the header", matroskaFile("\x90", 0).substr(0, 6), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TempDir dir;
        testsupport::writeFile(dir / "in.mkv", test.bytes);
        const std::vector<zmtr::Finding> findings =
            zmtr::MatroskaFindings(dir / "in.mkv", static_cast<std::int64_t>(test.bytes.size()));
        ASSERT_EQ(findings.size(), test.cut ? 1u : 0u);
        if (test.cut) {
            EXPECT_EQ(findings[0].code, repairprotocol::finding::kCut);
        }
    }
}

}  // namespace
