#pragma once
// A copy of a save store's folder as the web build makes one for the browser's storage after each
// committed write: the files as they are at that moment, the store still open. Only the lock-free files
// are copied (a copy has no shared-memory index, and needs none: the next open rebuilds it from the
// write-ahead log). Opening the copy shows what the next run of the page would find.
#include <filesystem>
#include <string>
#include <system_error>

namespace tether::test {

// Replaces `to` (made if missing) with the files of `from`.
inline void CopyStoreFolder(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && !name.ends_with("-shm")) fs::copy_file(e.path(), fs::path(to) / name);
    }
}

}  // namespace tether::test
