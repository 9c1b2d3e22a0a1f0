/*
 * Loads whole files into strings and cleans up asset paths. Failures come back as short texts for
 * the caller to put in an error line, and some callers compare those texts.
 */
#include "platform/data/TextFile.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace tether::dataimpl {

bool ReadTextFile(const std::string& path, std::string& out, std::string& problem) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        problem = "file not found";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        problem = "not a file";
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        problem = "cannot read the file";
        return false;
    }
    // Checked before the buffer is allocated, so a huge file costs no memory.
    if (size > kMaxFileBytes) {
        problem = "the file is larger than 16 MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot open the file";
        return false;
    }
    out.assign(static_cast<size_t>(size), '\0');
    in.read(out.data(), static_cast<std::streamsize>(size));
    // Fewer bytes arrive when the file shrinks after its size was taken. By then out has been
    // overwritten, so callers must not use it after a false return.
    if (static_cast<size_t>(in.gcount()) != size) {
        problem = "cannot read the file";
        return false;
    }
    return true;
}

std::string NormalizeAssetPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return {};
    std::vector<std::string_view> parts;
    size_t start = 0;
    // The <= lets a trailing slash yield one last empty part, which is dropped: "a//b/" gives
    // "a/b". Since ".." is refused wherever it stands, "a/../b" gives an empty result too, as does
    // "." alone.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        const std::string_view part = path.substr(start, slash - start);
        if (part == "..") return {};
        if (!part.empty() && part != ".") parts.push_back(part);
        start = slash + 1;
    }
    std::string out;
    for (std::string_view p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

}  // namespace tether::dataimpl
