#pragma once
// The errors of one load or check of data files.
//
// Every line names the file, the object path and the field, then what is wrong:
//   assets/levels/level_03.json: Level/Base1/Handle: moveSpeed: expected a number
// Loading collects every error of a file rather than stopping at the first. A list keeps at most
// kMaxLines lines; the rest are counted and summed up by one last line of lines().
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tether {

class DataErrors {
  public:
    static constexpr size_t kMaxLines = 100;

    void Add(std::string line);
    // "<file>: <objectPath>: <field>: <message>", leaving out empty parts.
    void Add(std::string_view file, std::string_view objectPath, std::string_view field,
             std::string_view message);
    void Append(const DataErrors& other);

    bool ok() const { return count() == 0; }
    size_t count() const { return lines_.size() + dropped_; }
    // The kept lines, then "... and N more errors" when some were dropped.
    std::vector<std::string> lines() const;
    // Writes lines() to the engine log.
    void WriteToLog() const;

  private:
    std::vector<std::string> lines_;
    size_t dropped_ = 0;
};

}  // namespace tether
