// Acquisition keys, their hash and text, and the numbering of an analysis's keys.
#include "io/vanteq/zorlib/AcquisitionKey.h"

#include "io/vanteq/zorlib/ContainerEntries.h"
#include "io/vanteq/zorlib/VarTabBlocks.h"

namespace mivo { namespace io { namespace vanteq {

namespace {
// Builds keys from two record types through one template, hashes them field by field and numbers
// them in order of first appearance. AcquisitionKeyMap keeps each key with its id in list_, while
// index_ maps the key to an iterator into that list, so entries of list_ must stay in place as it
// grows.
uint64_t fnv1a(uint32_t v) {
    uint64_t h = 14695981039346656037ULL;
    for (int i = 0; i < 4; ++i) {
        // Shifting takes the low byte first whatever the machine's byte order.
        h ^= (v >> (8 * i)) & 0xFFu;
        h *= 1099511628211ULL;
    }
    return h;
}

// The key of anything that carries the four mode fields under their usual names.
template <class Source>
AcquisitionKey keyOf(const Source& source) {
    AcquisitionKey k;
    k.polarity = source.polarity;
    k.scanMode = source.scanMode;
    k.acquisitionMode = source.acquisitionMode;
    k.msLevel = source.msLevel;
    return k;
}
} // namespace

size_t AcquisitionKeyHash::operator()(const AcquisitionKey& k) const {
    // The sum ignores field order: polarity 1 with scanMode 2 hashes like 2 with 1, so key
    // equality must separate them.
    return static_cast<size_t>(fnv1a(k.polarity) + fnv1a(k.scanMode) + fnv1a(k.acquisitionMode) +
                               fnv1a(static_cast<uint32_t>(k.msLevel)));
}

std::ostream& operator<<(std::ostream& os, const AcquisitionKey& k) {
    return os << "[ " << k.polarity << ", " << k.scanMode << ", " << k.acquisitionMode << ", "
              << static_cast<unsigned>(k.msLevel) << " ]";
}

AcquisitionKey makeAcquisitionKey(const MIVO::io::ZOR::QuickInfoRecord& record) { return keyOf(record); }

AcquisitionKey makeAcquisitionKey(const MIVO::io::ZOR::_VAR_TAB_HEADER_EXTENDED& head) { return keyOf(head); }

AcquisitionKeyMap::AcquisitionKeyMap() : index_(8) { index_.max_load_factor(1.0f); }

int32_t AcquisitionKeyMap::find(const AcquisitionKey& key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? -1 : it->second->id;
}

int32_t AcquisitionKeyMap::getOrAdd(const AcquisitionKey& key) {
    const auto it = index_.find(key);
    if (it != index_.end()) return it->second->id;
    // Taken before the push, so the first key gets 1 and no id equals the -1 that find returns for
    // an unknown key.
    const int32_t id = static_cast<int32_t>(list_.size()) + 1;
    list_.push_back(Entry{key, id});
    index_.emplace(key, std::prev(list_.end()));
    return id;
}

}}} // namespace mivo::io::vanteq
