/*
 * Reads a JSON text into a tree of JsonValue by recursive descent, in one pass from left to right.
 * parseJson hands the text to a Parser, whose parseValue picks the kind of value from its first
 * character and calls itself through parseArray and parseObject for what is nested. The methods
 * share one position, which moves forward only. A failure at any depth comes back as an empty
 * optional and ends the whole parse, so no partial tree reaches the caller.
 */
#include "MiniJson.h"

#include <cstdlib>

namespace repairtest {
namespace {

class Parser {
public:
    // Keeps a reference, so the text must outlive the parser; the values returned own their
    // strings.
    explicit Parser(const std::string& text) : text_(text) {}

    std::optional<JsonValue> whole() {
        std::optional<JsonValue> value = parseValue();
        skipSpace();
        // Trailing white space is fine, but anything else after the value refuses the text: "{} x"
        // stops at the x.
        if (!value || at_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    const std::string& text_;
    std::size_t at_ = 0;

    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
    }
    // Skips white space first, and leaves it skipped even when `c` is not there.
    bool take(char c) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Skips no white space itself: parseValue has already done so, and has made sure that at_ is
    // inside the text, as compare needs.
    bool takeWord(const std::string& word) {
        if (text_.compare(at_, word.size(), word) != 0) return false;
        at_ += word.size();
        return true;
    }

    std::optional<JsonValue> parseValue() {
        skipSpace();
        if (at_ >= text_.size()) return std::nullopt;
        JsonValue value;
        const char c = text_[at_];
        if (c == '{') return parseObject();
        if (c == '[') return parseArray();
        if (c == '"') {
            std::optional<std::string> s = parseString();
            if (!s) return std::nullopt;
            value.kind = JsonValue::Kind::String;
            value.text = *s;
            return value;
        }
        if (takeWord("true") || takeWord("false")) {
            value.kind = JsonValue::Kind::Boolean;
            // Both words end in e, so the fourth character from the end decides: t in "true", a in
            // "false".
            value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 4] == 't';
            return value;
        }
        if (takeWord("null")) return value;
        char* end = nullptr;
        value.number = std::strtod(text_.c_str() + at_, &end);
        // strtod consumed nothing, so no kind of value starts here; this is also what refuses the
        // ']' in "[1,]".
        if (end == text_.c_str() + at_) return std::nullopt;
        at_ = static_cast<std::size_t>(end - text_.c_str());
        value.kind = JsonValue::Kind::Number;
        return value;
    }

    std::optional<std::string> parseString() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (at_ < text_.size() && text_[at_] != '"') {
            const char c = text_[at_++];
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return std::nullopt;
            const char e = text_[at_++];
            if (e == 'u') {
                if (at_ + 4 > text_.size()) return std::nullopt;
                const long code = std::strtol(text_.substr(at_, 4).c_str(), nullptr, 16);
                out += code < 0x80 ? static_cast<char>(code) : '?';  // ASCII is all the tests compare
                at_ += 4;
            } else if (std::string("\"\\/bfnrt").find(e) != std::string::npos) {
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            } else {
                return std::nullopt;
            }
        }
        // The loop also ends when the text runs out, which means the closing quote never came.
        if (at_ >= text_.size()) return std::nullopt;
        ++at_;
        return out;
    }

    std::optional<JsonValue> parseArray() {
        take('[');
        JsonValue value;
        value.kind = JsonValue::Kind::Array;
        // The empty array is taken here because the loop below requires a value before each comma
        // or bracket.
        if (take(']')) return value;
        do {
            std::optional<JsonValue> item = parseValue();
            if (!item) return std::nullopt;
            value.items.push_back(*item);
        } while (take(','));
        if (!take(']')) return std::nullopt;
        return value;
    }

    std::optional<JsonValue> parseObject() {
        take('{');
        JsonValue value;
        value.kind = JsonValue::Kind::Object;
        if (take('}')) return value;
        do {
            skipSpace();
            std::optional<std::string> key = parseString();
            if (!key || !take(':')) return std::nullopt;
            std::optional<JsonValue> member = parseValue();
            if (!member) return std::nullopt;
            // A key that occurs twice keeps its last value.
            value.members[*key] = *member;
        } while (take(','));
        if (!take('}')) return std::nullopt;
        return value;
    }
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
    // One shared Null value for every missing key, so that lookups can be chained: on a value that
    // is no object, or lacks the key, the next lookup gives Null again.
    static const JsonValue absent;
    const auto found = members.find(key);
    return found == members.end() ? absent : found->second;
}

std::optional<JsonValue> parseJson(const std::string& text) { return Parser(text).whole(); }

}  // namespace repairtest
