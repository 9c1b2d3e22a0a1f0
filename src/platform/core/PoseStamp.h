#pragma once
// A record of a transform's world pose inputs, to tell cheaply whether a world pose computed from them
// is still current.
//
// The stamp lists the transforms from one object up to (not including) a stop ancestor, with their
// versions. Any change to a local pose or to the parent chain in that range bumps a version or changes
// the chain, so a match means the pose relative to the stop (or to the world, with no stop) is
// unchanged. The list keeps its capacity: re-recording a chain no deeper than before allocates nothing.
#include <cstdint>
#include <vector>

#include "platform/core/GameObject.h"

namespace tether {

class PoseStamp {
  public:
    bool Matches(const Transform& from, const Transform* stop) const {
        if (!valid_) return false;
        size_t i = 0;
        for (const Transform* t = &from; t && t != stop; t = t->parent(), ++i)
            if (i >= links_.size() || links_[i].transform != t || links_[i].version != t->version())
                return false;
        return i == links_.size();
    }
    void Record(const Transform& from, const Transform* stop) {
        links_.clear();
        for (const Transform* t = &from; t && t != stop; t = t->parent()) links_.push_back({t, t->version()});
        valid_ = true;
    }
    void Invalidate() { valid_ = false; }

  private:
    struct Link {
        const Transform* transform;  // compared, never dereferenced
        uint64_t version;
    };
    std::vector<Link> links_;
    bool valid_ = false;
};

}  // namespace tether
