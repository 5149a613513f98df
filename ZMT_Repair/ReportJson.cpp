#include "ReportJson.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace zmtr {
namespace {

namespace key = repairprotocol::key;
using Json = nlohmann::ordered_json;  // the keys in the order a person reads them

std::string name(std::string_view key) { return std::string(key); }

// Texts may quote what the reader said about the file, so anything can be in them; bytes that
// are not UTF-8 become U+FFFD, and the line stays one line.
std::string oneLine(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string ReportJson(const RepairReport& report) {
    Json findings = Json::array();
    for (const Finding& finding : report.findings)
        findings.push_back({{name(key::kCode), finding.code}, {name(key::kText), finding.text}});
    Json streams = Json::array();
    for (const StreamSummary& stream : report.streams)
        streams.push_back({{name(key::kStreamType), stream.type}, {name(key::kStreamCodec), stream.codec}});

    Json json;
    json[name(key::kVerdict)] = report.verdict == RepairReport::Verdict::Healthy ? repairprotocol::verdict::kHealthy
                                                                                 : repairprotocol::verdict::kMended;
    json[name(key::kContainer)] = report.container;
    json[name(key::kFindings)] = std::move(findings);
    json[name(key::kStreams)] = std::move(streams);
    json[name(key::kPictures)] = report.pictures;
    json[name(key::kPicturesSeen)] = report.picturesSeen;
    json[name(key::kTracksSeen)] = report.tracksSeen;
    json[name(key::kDuration)] = std::round(report.duration * 1000.0) / 1000.0;  // to the millisecond
    return oneLine(json);
}

std::string UnrecoverableJson(std::string_view reason, const std::string& message) {
    Json json;
    json[name(key::kReason)] = reason;
    json[name(key::kMessage)] = message;
    return oneLine(json);
}

}  // namespace zmtr
