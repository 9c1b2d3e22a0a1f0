#pragma once
// The publisher analytics service: game started and game finished reports.
//
// Main thread; fire-and-forget: each call is written through the shared AnalyticsOutput (journal, log,
// sinks, transport) and returns nothing. Needs no World; also a System so that game code finds it
// with world.GetSystem<PublisherAnalytics>(). No per-frame work.
#include <memory>
#include <string_view>

#include "platform/core/System.h"
#include "platform/services/AnalyticsOutput.h"

namespace tether {

class PublisherAnalytics : public System {
  public:
    explicit PublisherAnalytics(std::shared_ptr<AnalyticsOutput> output);

    // No extra properties are sent with either report.
    void GameStarted(std::string_view levelName);
    void GameFinished(bool completed, float score);

    const std::shared_ptr<AnalyticsOutput>& output() const { return output_; }

  private:
    std::shared_ptr<AnalyticsOutput> output_;
};

}  // namespace tether
