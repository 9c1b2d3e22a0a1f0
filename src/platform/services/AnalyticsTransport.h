#pragma once
// The place for a real analytics transport (network delivery, batching, consent). None ships: every
// call stays in the journal and the log.
//
// Contract for an implementation: constructed by the app with AnalyticsCredentials (never logged, never
// written to the journal); Send is called on the main thread once per call and must not block the
// frame (queue and deliver elsewhere); delivery failures are its own to retry or drop.
#include <string_view>

#include "platform/services/AnalyticsCall.h"

namespace tether {

class AnalyticsTransport {
  public:
    virtual ~AnalyticsTransport() = default;
    virtual void Send(const AnalyticsCall& call, std::string_view jsonLine) = 0;
};

}  // namespace tether
