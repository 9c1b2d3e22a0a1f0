/*
 * Reports the start and finish of a game by filling an AnalyticsCall with the matching kind and
 * emitting it through the shared output.
 */
#include "platform/services/PublisherAnalytics.h"

#include <cassert>

namespace tether {

PublisherAnalytics::PublisherAnalytics(std::shared_ptr<AnalyticsOutput> output) : output_(std::move(output)) {
    assert(output_ && "PublisherAnalytics needs an output (AnalyticsOutput::Create(\"\") for none)");
}

void PublisherAnalytics::GameStarted(std::string_view levelName) {
    AnalyticsCall call;
    call.kind = AnalyticsCallKind::GameStarted;
    call.levelName = levelName;
    output_->Emit(call);
}

void PublisherAnalytics::GameFinished(bool completed, float score) {
    // The report carries no level name, and nothing here checks that GameStarted came first.
    AnalyticsCall call;
    call.kind = AnalyticsCallKind::GameFinished;
    call.completed = completed;
    call.score = score;
    output_->Emit(call);
}

}  // namespace tether
