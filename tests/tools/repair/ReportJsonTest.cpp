// The report line and the progress lines, in-process.
#include "MiniJson.h"
#include "ProgressMeter.h"
#include "ReportJson.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

TEST(ReportJson, AnyFindingTextGivesOneValidLine) {
    zmtr::RepairReport report;
    report.container = "matroska";
    report.findings = {"quote \" backslash \\ tab \t newline \n", "not UTF-8: \xff\xfe end", "UTF-8 stays: \xc3\xa9"};
    report.streams = {{"video", "h264"}, {"subtitle", "subrip"}};
    report.pictures = 1204;
    report.picturesSeen = 1210;
    report.duration = 48.16;

    const std::string line = zmtr::ReportJson(report);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const std::optional<repairtest::JsonValue> parsed = repairtest::parseJson(line);
    ASSERT_TRUE(parsed) << line;
    EXPECT_EQ((*parsed)["verdict"].text, "mended");
    EXPECT_EQ((*parsed)["container"].text, "matroska");
    ASSERT_EQ((*parsed)["findings"].items.size(), 3u);
    EXPECT_EQ((*parsed)["findings"].items[0].text, "quote \" backslash \\ tab \t newline \n");
    EXPECT_EQ((*parsed)["findings"].items[2].text, "UTF-8 stays: \xc3\xa9");
    ASSERT_EQ((*parsed)["streams"].items.size(), 2u);
    EXPECT_EQ((*parsed)["streams"].items[1]["codec"].text, "subrip");
    EXPECT_EQ((*parsed)["pictures"].number, 1204);
    EXPECT_EQ((*parsed)["pictures_seen"].number, 1210);
    EXPECT_DOUBLE_EQ((*parsed)["duration"].number, 48.16);
}

TEST(ProgressMeter, NeverFallsAndShowsEachRiseOnce) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
        zmtr::ProgressMeter meter(out);
        for (const double percent : {3.2, 3.9, 2.0, 50.5, 49.0, -7.0, 250.0, 100.0}) meter.report(percent);
    }
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    EXPECT_EQ(text, "progress 0\nprogress 3\nprogress 50\nprogress 100\n");
}

}  // namespace
