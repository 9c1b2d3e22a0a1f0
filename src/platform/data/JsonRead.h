#pragma once
// Internal to the data module: JSON parsing that reports positions, and the readers of plain values
// shared by the scene/template builder and the project files. Only this module's .cpp files include it
// (the JSON library is slow to compile).
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/Math.h"
#include "platform/data/DataErrors.h"

namespace tether::dataimpl {

using Json = nlohmann::json;

// Parses `text`; on failure adds "<label>: line L, column C: <what is wrong>" and returns false.
// Never throws.
bool ParseJson(std::string_view text, const std::string& label, Json& out, DataErrors& errors);

// Each reader returns an empty string on success, else the complaint ("expected a number", ...).
std::string ReadFloat(const Json& j, float& out);
std::string ReadInt32(const Json& j, int32_t& out);
std::string ReadVec(const Json& j, int n, float* out, const char* expectation);
// [r, g, b], [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
std::string ReadColor(const Json& j, Color& out);
extern const char* const kColorExpectation;

// A number as files write it: the shortest text that reads back as the same float.
Json FloatJson(float value);
std::string NumberText(double value);
// Keys starting with "$" or "//" are comments, anywhere in a file.
bool IsCommentKey(std::string_view key);

}  // namespace tether::dataimpl
