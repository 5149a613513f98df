// The report line and the progress lines, in-process.
#include "ProgressMeter.h"
#include "ReportJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>

namespace {

namespace finding = repairprotocol::finding;

TEST(ReportJson, AnyFindingTextGivesOneValidLineWithTheCodes) {
    zmtr::RepairReport report;
    report.container = "matroska";
    // The texts cover what JSON must escape, two bytes that can never occur in UTF-8, and a valid
    // two-byte character that must pass unchanged.
    report.findings = {{finding::kCut, "quote \" backslash \\ tab \t newline \n"},
                       {finding::kReadProblems, "not UTF-8: \xff\xfe end"},
                       {finding::kTrackLeftOut, "UTF-8 stays: \xc3\xa9"}};
    report.streams = {{"video", "h264"}, {"subtitle", "subrip"}};
    report.pictures = 1204;
    report.picturesSeen = 1210;
    report.tracksSeen = 3;
    report.duration = 48.1600004;

    const std::string line = zmtr::ReportJson(report);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Parsing without exceptions lets the assertion below print the offending line.
    const auto parsed = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << line;
    EXPECT_EQ(parsed.at("verdict"), "mended");
    EXPECT_EQ(parsed.at("container"), "matroska");
    ASSERT_EQ(parsed.at("findings").size(), 3u);
    EXPECT_EQ(parsed.at("findings")[0].at("code"), "cut");
    EXPECT_EQ(parsed.at("findings")[0].at("text"), "quote \" backslash \\ tab \t newline \n");
    // Each invalid byte becomes its own U+FFFD, which is ef bf bd in UTF-8, so two bad bytes give
    // two of them.
    EXPECT_EQ(parsed.at("findings")[1].at("text"), "not UTF-8: \xef\xbf\xbd\xef\xbf\xbd end");
    EXPECT_EQ(parsed.at("findings")[2].at("code"), "track_left_out");
    EXPECT_EQ(parsed.at("findings")[2].at("text"), "UTF-8 stays: \xc3\xa9");
    ASSERT_EQ(parsed.at("streams").size(), 2u);
    EXPECT_EQ(parsed.at("streams")[1].at("codec"), "subrip");
    EXPECT_EQ(parsed.at("pictures"), 1204);
    EXPECT_EQ(parsed.at("pictures_seen"), 1210);
    EXPECT_EQ(parsed.at("tracks_seen"), 3);
    // 48.1600004 has to be written with its trailing zero, as 48.160. The parsed number cannot
    // show that zero, so the text is searched, and the comma keeps 48.160 itself from matching.
    EXPECT_EQ(line.find("48.16,"), std::string::npos) << "the duration is not in milliseconds: " << line;
    EXPECT_DOUBLE_EQ(parsed.at("duration").get<double>(), 48.16);
}

TEST(ReportJson, AnUnrecoverableFileGivesItsReasonAndMessage) {
    const std::string line = zmtr::UnrecoverableJson(repairprotocol::reason::kNoIndex, "No index: \"moov\"\nmissing");
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const auto parsed = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << line;
    // Comparing whole objects also fails on an extra key.
    EXPECT_EQ(parsed, (nlohmann::json{{"reason", "no_index"}, {"message", "No index: \"moov\"\nmissing"}}));
}

TEST(ProgressMeter, NeverFallsAndShowsEachRiseOnce) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
        zmtr::ProgressMeter meter(out);
        // 3.2 gives 3, and 3.9 is still 3, so it adds no line. 2.0, 49.0 and -7.0 would be falls,
        // 250.0 is capped at 100, and the final 100.0 is then a repeat. The 0 expected first comes
        // from no reported value.
        for (const double percent : {3.2, 3.9, 2.0, 50.5, 49.0, -7.0, 250.0, 100.0}) meter.report(percent);
    }
    // Switching a stream from writing to reading needs a reposition in between, and the text is
    // read from the start.
    std::rewind(out);
    std::string text;
    // `c` is an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    EXPECT_EQ(text, "progress 0\nprogress 3\nprogress 50\nprogress 100\n");
}

}  // namespace
