// A map of at most a fixed number of entries that forgets the least recently used one
// when full: what an opened analysis keeps of its spectra's calibrations, so that its
// memory stays bounded however many spectra an analysis has.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace mivo { namespace io {

template <class Key, class Value, class Hash = std::hash<Key>>
class LruMap {
public:
    explicit LruMap(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}
    LruMap(const LruMap&) = delete;
    LruMap& operator=(const LruMap&) = delete;

    // The value of the key, now the most recently used; null when absent.
    const Value* find(const Key& key) {
        const auto it = index_.find(key);
        if (it == index_.end())
            return nullptr;
        entries_.splice(entries_.begin(), entries_, it->second);
        return &it->second->second;
    }

    // Stores the value under the key (replacing an earlier one) as the most recently used.
    const Value& insert(const Key& key, Value value) {
        const auto it = index_.find(key);
        if (it != index_.end()) {
            it->second->second = std::move(value);
            entries_.splice(entries_.begin(), entries_, it->second);
            return it->second->second;
        }
        if (index_.size() >= capacity_) {
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
        entries_.emplace_front(key, std::move(value));
        index_.emplace(key, entries_.begin());
        return entries_.front().second;
    }

    std::size_t size() const { return index_.size(); }
    void clear() {
        index_.clear();
        entries_.clear();
    }

private:
    typedef std::list<std::pair<Key, Value>> Entries;
    std::size_t capacity_;
    Entries entries_;
    std::unordered_map<Key, typename Entries::iterator, Hash> index_;
};

}} // namespace mivo::io
