#include "ReportJson.h"

#include <cstdio>

namespace zmtr {
namespace {

// Length of the valid UTF-8 sequence at `text[i]`, 0 when it is not one.
std::size_t utf8SequenceLength(const std::string& text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return length;
}

// Texts may quote what the reader said about the file, so anything can be in them; bytes that
// are not UTF-8 become U+FFFD.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out + "\"";
}

}  // namespace

std::string ReportJson(const RepairReport& report) {
    std::string json = "{\"verdict\": ";
    json += report.verdict == RepairReport::Verdict::Healthy ? "\"healthy\"" : "\"mended\"";
    json += ", \"container\": " + quoted(report.container) + ", \"findings\": [";
    for (std::size_t i = 0; i < report.findings.size(); ++i) json += (i ? ", " : "") + quoted(report.findings[i]);
    json += "], \"streams\": [";
    for (std::size_t i = 0; i < report.streams.size(); ++i)
        json += std::string(i ? ", " : "") + "{\"type\": " + quoted(report.streams[i].type) + ", \"codec\": " + quoted(report.streams[i].codec) + "}";
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "], \"pictures\": %lld, \"pictures_seen\": %lld, \"duration\": %.3f}",
                  static_cast<long long>(report.pictures), static_cast<long long>(report.picturesSeen), report.duration);
    return json + numbers;
}

}  // namespace zmtr
