#pragma once
// A folder of a test's own under the system's temporary folder, removed with all it holds when the
// TempFolder goes. `path` is empty when no folder could be made.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tether::test {

class TempFolder {
  public:
    explicit TempFolder(const std::string& prefix = "tether") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path;
};

}  // namespace tether::test
