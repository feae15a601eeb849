#pragma once
// The event a rewarded video raises: each listener receives the reward id.
#include <cstdint>
#include <functional>
#include <vector>

class RewardUniqueID {
 public:
  using Listener = std::function<void(int32_t rewardId)>;

  void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  // Listeners added while it runs hear the next one, not this one.
  void Invoke(int32_t rewardId) const {
    const std::vector<Listener> now = listeners_;
    for (const Listener& l : now) l(rewardId);
  }
  size_t listener_count() const { return listeners_.size(); }

 private:
  std::vector<Listener> listeners_;
};
