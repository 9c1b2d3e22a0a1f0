/*
 * Turns JSON text into a tree and reads numbers, vectors and colours out of its values, reporting
 * problems as text instead of throwing. ParseJson feeds the library's parser through a handler
 * that builds the tree and records failures and repeated keys, then converts those records into
 * entries in the error list. The value readers keep no state: an empty string means success, and
 * anything else is a complaint the caller can attach to its own field. FloatJson and NumberText go
 * the other way, from numbers back to short text.
 */
#include "platform/data/JsonRead.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

namespace tether::dataimpl {

// Worded to follow "expected ", which ReadColor puts in front. The extern declaration in the
// header gives this const pointer external linkage; without it other source files could not link
// to it.
const char* const kColorExpectation = "a colour [r, g, b], [r, g, b, a] or \"#rrggbb[aa]\"";

namespace {

// Forwards to the library's tree builder, keeping where a parse failed and why, and which keys
// appeared twice in one object (the library would keep the last silently).
class PositionedSax {
  public:
    // The false stops the tree builder from throwing on errors. It builds straight into root, so
    // root must outlive this object.
    explicit PositionedSax(Json& root) : dom_(root, false) {}
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
    bool string(string_t& v) { return dom_.string(v); }
    bool binary(binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) {
        keys_.emplace_back();
        return dom_.start_object(n);
    }
    // The insert runs before the limit is tested, so keys stay tracked once 20 repeats are listed.
    // A key used three times in one object is listed twice.
    bool key(string_t& v) {
        if (!keys_.empty() && !keys_.back().insert(v).second && duplicates.size() < 20)
            duplicates.push_back(v);
        return dom_.key(v);
    }
    bool end_object() {
        if (!keys_.empty()) keys_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return dom_.start_array(n); }
    bool end_array() { return dom_.end_array(); }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& ex) {
        // Returning false ends the parse. The position and text are kept here because ParseJson
        // builds the report only after the parser has returned.
        failed = true;
        bytesRead = position;
        message = ex.what();
        return false;
    }

    bool failed = false;
    std::string message;
    size_t bytesRead = 0;
    std::vector<std::string> duplicates;

  private:
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    // One set of keys for each object still open, innermost last, so the same key in a parent and
    // its child is no repeat.
    std::vector<std::unordered_set<std::string>> keys_;
};

// The library's text is "[json.exception.x.N] parse error at line L, column C: what": keep "what".
std::string CleanMessage(const std::string& what) {
    std::string m = what;
    if (m.rfind("[json.exception.", 0) == 0) {
        const size_t close = m.find("] ");
        if (close != std::string::npos) m = m.substr(close + 2);
    }
    // Other library errors, such as a number overflow, lack this prefix and keep their whole text
    // after the bracket.
    if (m.rfind("parse error", 0) == 0) {
        const size_t colon = m.find(": ");
        if (colon != std::string::npos) m = m.substr(colon + 2);
    }
    // The text quotes what was read: keep error lines printable whatever the file held.
    std::string out;
    // The unsigned type matters: a negative char would pass the first test wrongly and give a
    // negative index into the digits. A newline byte becomes <0x0a>, and a non-ASCII character
    // becomes one such group per byte.
    for (unsigned char ch : m) {
        if (ch < 0x20 || ch >= 0x7f) {
            static const char* const kHex = "0123456789abcdef";
            out += "<0x";
            out += kHex[ch >> 4];
            out += kHex[ch & 15];
            out += '>';
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

}  // namespace

bool ParseJson(std::string_view text, const std::string& label, Json& out, DataErrors& errors) {
    // Cleared on entry and again on each failure after parsing starts, so a caller never sees a
    // half-built tree.
    out = Json();
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        errors.Add(label, "", "", "the file is empty");
        return false;
    }
    PositionedSax sax(out);
    bool ok = false;
    try {
        // The last argument makes the parse strict: anything but whitespace after the first value
        // is an error.
        ok = Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true);
    } catch (const std::exception& e) {
        sax.failed = true;
        sax.message = e.what();
    }
    if (ok && !sax.failed) {
        for (const std::string& k : sax.duplicates)
            errors.Add(label, "", "", "key \"" + k + "\" appears twice in one object");
        if (sax.duplicates.empty()) return true;
        out = Json();
        return false;
    }
    out = Json();
    // Counted as the library counts: lines from 1, columns as characters read on the line.
    size_t line = 1, column = 0;
    const size_t end = std::min(sax.bytesRead, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    const std::string where = "line " + std::to_string(line) + ", column " + std::to_string(column);
    errors.Add(label, where, "", CleanMessage(sax.message.empty() ? "not valid JSON" : sax.message));
    return false;
}

std::string NumberText(double value) {
    char buf[64];
    // The shortest form of any double fits well within 64 characters, so the result needs no error
    // check.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string ReadFloat(const Json& j, float& out) {
    if (!j.is_number()) return "expected a number";
    const double d = j.get<double>();
    // Checked before narrowing, since converting a double beyond float's range is undefined. 1e39
    // is refused here.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return "number out of range: " + NumberText(d);
    out = static_cast<float>(d);
    return {};
}

std::string ReadInt32(const Json& j, int32_t& out) {
    // Must come before the signed test, because the library's is_number_integer is also true for
    // unsigned values, and a huge one read as int64_t would wrap.
    if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            return "integer out of range: " + std::to_string(u);
        out = static_cast<int32_t>(u);
        return {};
    }
    if (j.is_number_integer()) {
        const int64_t i = j.get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
            return "integer out of range: " + std::to_string(i);
        out = static_cast<int32_t>(i);
        return {};
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // Whole numbers written as floats are accepted: 3.0 gives 3, while 2.5 is refused.
        if (!std::isfinite(d) || d != std::floor(d)) return "expected an integer";
        if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
            return "integer out of range: " + NumberText(d);
        out = static_cast<int32_t>(d);
        return {};
    }
    return "expected an integer";
}

std::string ReadVec(const Json& j, int n, float* out, const char* expectation) {
    if (!j.is_array() || j.size() != static_cast<size_t>(n)) return std::string("expected ") + expectation;
    for (int i = 0; i < n; ++i) {
        // Components are written as they are read, so on failure out may already hold the earlier
        // ones. A wrong type is reported as the whole expected shape, but a range error keeps its
        // own text.
        std::string p = ReadFloat(j[static_cast<size_t>(i)], out[i]);
        if (!p.empty()) return p == "expected a number" ? std::string("expected ") + expectation : p;
    }
    return {};
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string ReadColor(const Json& j, Color& out) {
    const std::string expected = std::string("expected ") + kColorExpectation;
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return expected;
        float c[4] = {0, 0, 0, 1};
        // Each step takes two digits, skipping the '#'. "#ff8000" gives 255/255 = 1, 128/255 =
        // about 0.502 and 0; alpha keeps its preset 1 unless there are nine characters.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) return expected;
            c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = Color(c[0], c[1], c[2], c[3]);
        return {};
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return expected;
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return expected;
        const double d = j[i].get<double>();
        // Written as a negated range so that a NaN would be refused too.
        if (!(d >= 0.0 && d <= 1.0)) return "colour component out of 0..1: " + NumberText(d);
        c[i] = static_cast<float>(d);
    }
    out = Color(c[0], c[1], c[2], c[3]);
    return {};
}

Json FloatJson(float value) {
    // The shortest text of the float, read back as a double, prints as that same text.
    char buf[64];
    // Widening 0.1f directly would print as 0.10000000149011612; going through the text "0.1"
    // stores the double 0.1 instead.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return Json(d);
}

bool IsCommentKey(std::string_view key) {
    return key.starts_with('$') || key.starts_with("//");
}

}  // namespace tether::dataimpl
