#pragma once
#include "RepairTypes.h"

#include <string>
#include <string_view>

namespace zmtr {

// The report as the one-line JSON object the tool prints last (keys in RepairProtocol.h).
std::string ReportJson(const RepairReport& report);

// The line that follows the reason for people on standard error when nothing could be written:
// {"reason": "no_index", "message": "No index: …"}.
std::string UnrecoverableJson(std::string_view reason, const std::string& message);

}  // namespace zmtr
