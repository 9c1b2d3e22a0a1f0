/*
 * Builds one JSON line per call and passes the same text to every receiver. The journal is opened
 * once, at construction, and a null journal_ then means it is off: no folder, a failed open or a
 * failed write. journalStatus_ keeps the reason, while Emit carries on with the other receivers.
 */
#include "platform/services/AnalyticsOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"

namespace tether {

AnalyticsOutput::AnalyticsOutput(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {
    if (dataFolder_.empty()) {
        journalStatus_ = Error{"no data folder: analytics calls go to the log only"};
        return;
    }
    journalPath_ = (std::filesystem::path(dataFolder_) / kJournalFileName).string();
    // The error code form does not throw. A folder that could not be made shows up as the failed
    // fopen below, which is what gets reported.
    std::error_code ec;
    std::filesystem::create_directories(dataFolder_, ec);
    journal_ = std::fopen(journalPath_.c_str(), "a");
    if (!journal_) {
        journalStatus_ = Error{"cannot open " + journalPath_ + ": " + std::strerror(errno)};
        Log::Write("analytics: " + journalStatus_.error() + "; calls go to the log only");
    }
    credentials_ = AnalyticsCredentials::Load(dataFolder_);
}

AnalyticsOutput::~AnalyticsOutput() {
    if (journal_) std::fclose(journal_);
}

void AnalyticsOutput::AddSink(AnalyticsSink* sink) {
    if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void AnalyticsOutput::RemoveSink(AnalyticsSink* sink) {
    std::erase(sinks_, sink);
}

void AnalyticsOutput::Emit(const AnalyticsCall& call) {
    const std::string line = ToJsonLine(call);
    WriteJournal(line);
    Log::Info("analytics: " + line);
    // Walks by index because a sink may add another from inside Write, which could invalidate
    // iterators; the added one then gets this call too.
    for (size_t i = 0; i < sinks_.size(); ++i) sinks_[i]->Write(call, line);
    if (transport_) transport_->Send(call, line);
}

void AnalyticsOutput::WriteJournal(const std::string& line) {
    if (!journal_) return;
    // The flush is part of the test because buffered text may meet a full disk only then.
    const bool written = std::fwrite(line.data(), 1, line.size(), journal_) == line.size() &&
                         std::fputc('\n', journal_) != EOF && std::fflush(journal_) == 0;
    if (written) return;
    journalStatus_ = Error{"cannot write " + journalPath_ + ": " + std::strerror(errno)};
    Log::Write("analytics: " + journalStatus_.error() + "; later calls go to the log only");
    std::fclose(journal_);
    journal_ = nullptr;
}

}  // namespace tether
