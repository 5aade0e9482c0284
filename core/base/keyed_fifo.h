// Work waiting in order of arrival, at most one item per key: a newer item
// for a key that still waits takes the place of the waiting one, so a burst
// of reports about one thing costs one unit of work. Every operation is a
// constant-time look-up. Not thread-safe: the owner locks.
#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

template <typename Key, typename Item>
class KeyedFifo {
 public:
  // Queues the item under the key. When an item of that key waits already,
  // the new one takes its place in the order and the old one is handed back
  // in *replaced (the caller frees it); returns whether that happened.
  bool Put(const Key &key, Item item, Item *replaced) {
    auto found = index_.find(key);
    if (found != index_.end()) {
      *replaced = std::exchange(found->second->second, std::move(item));
      return true;
    }
    order_.emplace_back(key, std::move(item));
    index_.emplace(key, std::prev(order_.end()));
    return false;
  }

  // Takes the oldest waiting item; false when none waits.
  bool Take(Key *key, Item *item) {
    if (order_.empty()) return false;
    *key = std::move(order_.front().first);
    *item = std::move(order_.front().second);
    index_.erase(*key);
    order_.pop_front();
    return true;
  }

  // Takes the item waiting under the key; false when none waits.
  bool Remove(const Key &key, Item *item) {
    auto found = index_.find(key);
    if (found == index_.end()) return false;
    *item = std::move(found->second->second);
    order_.erase(found->second);
    index_.erase(found);
    return true;
  }

  bool Contains(const Key &key) const { return index_.count(key) != 0; }
  size_t Size() const { return order_.size(); }
  bool Empty() const { return order_.empty(); }

 private:
  std::list<std::pair<Key, Item>> order_;
  std::unordered_map<Key, typename std::list<std::pair<Key, Item>>::iterator> index_;
};
