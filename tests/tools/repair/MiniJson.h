#pragma once
// Just enough JSON to read ZMTR's report line: objects, arrays, strings, numbers, true/false/null.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace repairtest {

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    const JsonValue& operator[](const std::string& key) const;  // Null when absent
};

// The value `text` holds, or nothing when it is not exactly one JSON value.
std::optional<JsonValue> parseJson(const std::string& text);

}  // namespace repairtest
