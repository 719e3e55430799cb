// A bounded map for what a process keeps of its fonts (fontconfig's matches, opened faces): the
// entries leave oldest-used first once there are more than the bound, except those still in
// use, which stay until a later addition finds them free. Not locked: its owner's lock guards it.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <utility>

namespace plat {

template <class Key, class Value>
class KeptMap {
  public:
    explicit KeptMap(size_t bound) : bound_(bound) {}
    Value* Find(const Key& key) {
        auto at = index_.find(key);
        if (at == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, at->second);
        return &at->second->second;
    }
    // Adds an entry that Find did not find; `inUse`(value) names an entry that must stay.
    template <class InUse>
    void Add(const Key& key, Value value, InUse inUse) {
        order_.emplace_front(key, std::move(value));
        index_[key] = order_.begin();
        for (auto it = order_.end(); order_.size() > bound_ && it != order_.begin();) {
            --it;
            if (inUse(it->second)) continue;
            index_.erase(it->first);
            it = order_.erase(it);
        }
    }
    void Clear() {
        index_.clear();
        order_.clear();
    }

  private:
    size_t bound_;
    std::list<std::pair<Key, Value>> order_;  // most recently used first
    std::map<Key, typename std::list<std::pair<Key, Value>>::iterator> index_;
};

}  // namespace plat
