/*
 * Keeps the calls it is handed in memory, each with its JSON line, for counting and filtering by
 * kind.
 */
#include "platform/services/AnalyticsSink.h"

#include <algorithm>

#include "platform/services/AnalyticsOutput.h"

namespace tether {

RecordingAnalyticsSink::RecordingAnalyticsSink(std::shared_ptr<AnalyticsOutput> output)
    : output_(std::move(output)) {
    // The output holds a plain pointer to this sink. Sharing ownership of the output keeps it
    // alive until the destructor has taken that pointer out again.
    if (output_) output_->AddSink(this);
}

RecordingAnalyticsSink::~RecordingAnalyticsSink() {
    if (output_) output_->RemoveSink(this);
}

void RecordingAnalyticsSink::Write(const AnalyticsCall& call, std::string_view jsonLine) {
    // Both lists grow together here and are emptied together in Clear, so equal indexes belong to
    // the same call.
    calls.push_back(call);
    lines.emplace_back(jsonLine);
}

std::vector<AnalyticsCall> RecordingAnalyticsSink::Of(AnalyticsCallKind kind) const {
    std::vector<AnalyticsCall> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                 [kind](const AnalyticsCall& c) { return c.kind == kind; });
    return out;
}

int RecordingAnalyticsSink::Count(AnalyticsCallKind kind) const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [kind](const AnalyticsCall& c) { return c.kind == kind; }));
}

void RecordingAnalyticsSink::Clear() {
    calls.clear();
    lines.clear();
}

}  // namespace tether
