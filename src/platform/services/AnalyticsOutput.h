#pragma once
// AnalyticsOutput: where both analytics services send their calls. Each call becomes one JSON line
// (format in AnalyticsCall.h) that is
//   1. appended to `analytics.jsonl` in the data folder and flushed at once,
//   2. written to the engine log as "analytics: <line>",
//   3. handed to every added sink (recording sinks in tests), then to the transport, if one is set.
//
// Ownership: shared by the services that write to it (std::shared_ptr), and by recording sinks. Sinks
// are not owned: a sink must be removed before it is destroyed (RecordingAnalyticsSink does this
// itself). The transport is owned.
//
// Never fails and never throws: a journal that cannot be opened or written (unwritable folder, full
// disk) is reported once in the log and later calls go to the log and the sinks only.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/AnalyticsCall.h"
#include "platform/services/AnalyticsCredentials.h"
#include "platform/services/AnalyticsSink.h"
#include "platform/services/AnalyticsTransport.h"
#include "platform/store/Result.h"

namespace tether {

class AnalyticsOutput {
  public:
    static constexpr const char* kJournalFileName = "analytics.jsonl";

    // `dataFolder` empty: no journal, no settings file. The folder is made when missing.
    explicit AnalyticsOutput(std::string dataFolder);
    static std::shared_ptr<AnalyticsOutput> Create(std::string dataFolder) {
        return std::make_shared<AnalyticsOutput>(std::move(dataFolder));
    }
    ~AnalyticsOutput();
    AnalyticsOutput(const AnalyticsOutput&) = delete;
    AnalyticsOutput& operator=(const AnalyticsOutput&) = delete;

    void Emit(const AnalyticsCall& call);

    void AddSink(AnalyticsSink* sink);
    void RemoveSink(AnalyticsSink* sink);
    void SetTransport(std::unique_ptr<AnalyticsTransport> transport) { transport_ = std::move(transport); }

    const std::string& dataFolder() const { return dataFolder_; }
    // Full path of the journal; empty without a data folder.
    const std::string& journalPath() const { return journalPath_; }
    // Whether the journal is being written; the failure names the file and the reason.
    const Status& journalStatus() const { return journalStatus_; }
    // Read once at construction (AnalyticsCredentials.h), for the app to give to a transport.
    const AnalyticsCredentials& credentials() const { return credentials_; }

  private:
    void WriteJournal(const std::string& line);

    std::string dataFolder_;
    std::string journalPath_;
    std::FILE* journal_ = nullptr;
    Status journalStatus_;
    AnalyticsCredentials credentials_;
    std::vector<AnalyticsSink*> sinks_;
    std::unique_ptr<AnalyticsTransport> transport_;
};

}  // namespace tether
