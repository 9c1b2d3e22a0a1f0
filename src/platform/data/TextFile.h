#pragma once
// Internal to the data module: reading whole files and naming them the way error lines do.
#include <cstddef>
#include <string>
#include <string_view>

namespace tether::dataimpl {

constexpr size_t kMaxFileBytes = size_t(16) << 20;

// Reads the whole file; on failure returns false and sets `problem` ("file not found"...).
bool ReadTextFile(const std::string& path, std::string& out, std::string& problem);

// A path relative to assets/ in canonical form ("levels/./a.json" -> "levels/a.json"); empty when the
// path is empty, absolute, uses backslashes, or climbs out of assets/ with "..".
std::string NormalizeAssetPath(std::string_view path);

// How error lines name a file under assets/: "assets/levels/level_03.json".
inline std::string AssetLabel(std::string_view relPath) {
    return "assets/" + std::string(relPath);
}

}  // namespace tether::dataimpl
