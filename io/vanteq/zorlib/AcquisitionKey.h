// Acquisition keys: how a spectrum was acquired (polarity, scan mode,
// acquisition mode, MS level), and the numbering of the distinct keys of one
// analysis that the cache refers to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <ostream>
#include <unordered_map>

namespace MIVO { namespace io { namespace ZOR {
class QuickInfoRecord;
struct _VAR_TAB_HEADER_EXTENDED;
}}}

namespace mivo { namespace io { namespace vanteq {

struct AcquisitionKey {
    uint32_t polarity = 0;  // 1 = negative, every other value positive
    uint32_t scanMode = 0;
    uint32_t acquisitionMode = 0;
    uint8_t msLevel = 0;  // 0 = MS^1

    bool operator==(const AcquisitionKey& o) const {
        return polarity == o.polarity && scanMode == o.scanMode && acquisitionMode == o.acquisitionMode &&
               msLevel == o.msLevel;
    }
    bool operator!=(const AcquisitionKey& o) const { return !(*this == o); }
};

// The sum of the 64-bit FNV-1a hashes of the four fields, each as its four little-endian bytes.
struct AcquisitionKeyHash {
    size_t operator()(const AcquisitionKey& k) const;
};

// "[ polarity, scan mode, acquisition mode, MS level ]"
std::ostream& operator<<(std::ostream& os, const AcquisitionKey& k);

// The key of a quick-info record and of an extended variable table; the stored byte order (polarity,
// acquisition mode, MS level, scan mode) differs from the key's, so the bytes are mapped by name.
AcquisitionKey makeAcquisitionKey(const MIVO::io::ZOR::QuickInfoRecord& record);
AcquisitionKey makeAcquisitionKey(const MIVO::io::ZOR::_VAR_TAB_HEADER_EXTENDED& head);

// The distinct keys of one analysis, numbered 1, 2, 3, ... in order of first appearance.
class AcquisitionKeyMap {
public:
    struct Entry {
        AcquisitionKey key;
        int32_t id;
    };
    typedef std::list<Entry>::const_iterator const_iterator;

    AcquisitionKeyMap();

    // The id of the key, -1 when absent.
    int32_t find(const AcquisitionKey& key) const;
    // The id of a present key; otherwise appends the key with the next id.
    int32_t getOrAdd(const AcquisitionKey& key);

    const_iterator begin() const { return list_.begin(); }
    const_iterator end() const { return list_.end(); }
    size_t size() const { return list_.size(); }

private:
    std::list<Entry> list_;
    std::unordered_map<AcquisitionKey, std::list<Entry>::iterator, AcquisitionKeyHash> index_;
};

}}} // namespace mivo::io::vanteq
