#pragma once
#include "RepairTypes.h"

#include <string>

namespace zmtr {

// The report as the one-line JSON object the tool prints last:
// {"verdict": "healthy"|"mended", "container": "mp4", "findings": ["…"],
//  "streams": [{"type": "video", "codec": "h264"}], "pictures": 88, "pictures_seen": 90, "duration": 3.52}
std::string ReportJson(const RepairReport& report);

}  // namespace zmtr
