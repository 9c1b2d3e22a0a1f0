/*
 * Collects error lines up to a fixed limit and counts the rest, so count() stays exact while the
 * stored text stays bounded.
 */
#include "platform/data/DataErrors.h"

#include "platform/core/Log.h"

namespace tether {

void DataErrors::Add(std::string line) {
    if (lines_.size() < kMaxLines)
        lines_.push_back(std::move(line));
    else
        ++dropped_;
}

void DataErrors::Add(std::string_view file, std::string_view objectPath, std::string_view field,
                     std::string_view message) {
    std::string line;
    for (std::string_view part : {file, objectPath, field}) {
        if (part.empty()) continue;
        line.append(part);
        line.append(": ");
    }
    line.append(message);
    Add(std::move(line));
}

void DataErrors::Append(const DataErrors& other) {
    // Add applies the limit to each line: with 90 lines kept, appending 100 kept and 5 dropped
    // keeps 10, drops 90 + 5, and count() gives 195.
    for (const std::string& l : other.lines_) Add(l);
    dropped_ += other.dropped_;
}

std::vector<std::string> DataErrors::lines() const {
    std::vector<std::string> out = lines_;
    if (dropped_ > 0) out.push_back("... and " + std::to_string(dropped_) + " more errors");
    return out;
}

void DataErrors::WriteToLog() const {
    for (const std::string& l : lines()) Log::Write(l);
}

}  // namespace tether
