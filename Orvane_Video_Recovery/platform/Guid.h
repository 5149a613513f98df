#pragma once
#include <QString>

namespace platform {

// A new GUID in registry text form: braces, upper-case hex digits, groups 8-4-4-4-12.
QString NewGuidText();

}  // namespace platform
