#pragma once
// Where analytics calls go besides the journal and the log: recording sinks for tests, and the
// transport (AnalyticsTransport.h).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/AnalyticsCall.h"

namespace tether {

class AnalyticsOutput;

class AnalyticsSink {
  public:
    virtual ~AnalyticsSink() = default;
    // Main thread, once per call, after the call was written to the journal. `jsonLine` is the
    // journal line (ToJsonLine). Must not call back into the services.
    virtual void Write(const AnalyticsCall& call, std::string_view jsonLine) = 0;
};

// Keeps every call for tests. Adds itself to the output on construction and removes itself on
// destruction; it shares ownership of the output, so the order of destruction does not matter.
class RecordingAnalyticsSink : public AnalyticsSink {
  public:
    explicit RecordingAnalyticsSink(std::shared_ptr<AnalyticsOutput> output);
    ~RecordingAnalyticsSink() override;
    RecordingAnalyticsSink(const RecordingAnalyticsSink&) = delete;
    RecordingAnalyticsSink& operator=(const RecordingAnalyticsSink&) = delete;

    void Write(const AnalyticsCall& call, std::string_view jsonLine) override;
    // The recorded calls of one kind, in order.
    std::vector<AnalyticsCall> Of(AnalyticsCallKind kind) const;
    int Count(AnalyticsCallKind kind) const;
    void Clear();

    std::vector<AnalyticsCall> calls;
    std::vector<std::string> lines;  // the journal line of each call

  private:
    std::shared_ptr<AnalyticsOutput> output_;
};

}  // namespace tether
