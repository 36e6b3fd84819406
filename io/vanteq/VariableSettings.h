// The instrument variable values of one segment or spectrum condition, typed by
// the variable catalogue and keyed by permanent name; what the cache generator
// copies into the variable tables of the cache.
#pragma once

#include "io/vanteq/VariableDescriptions.h"
#include "io/vanteq/zorlib/AcquisitionKey.h"
#include "io/vanteq/zorlib/ConditionBlocks.h"
#include "logger/Logger.h"

#include <boost/any.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace mivo { namespace io { namespace vanteq {

// The acquisition key id of a setting that applies to the whole segment, or to the spectrum.
constexpr uint32_t NO_ACQUISITION_KEY = 0xFFFFFFFFu;

struct VariableSetting {
    uint32_t acquisitionKeyId = NO_ACQUISITION_KEY;
    boost::any value;  // of the type the variable's VariableType names
};

class VariableSettings {
public:
    typedef std::multimap<std::string, VariableSetting> Settings;

    // Both read every table of the condition at once; keyed tables of a key the map does not hold are
    // left unread.
    VariableSettings(std::shared_ptr<const VariableDescriptions> descriptions, AcquisitionKeyMap& keys,
                     const MIVO::io::ZOR::SegmentConditionBlock& segment);
    VariableSettings(std::shared_ptr<const VariableDescriptions> descriptions, AcquisitionKeyMap& keys,
                     const MIVO::io::ZOR::SpectrumConditionBlock& spectrum);

    // By permanent name; equal names in reading order.
    const Settings& getSettings() const { return settings_; }

    // Dumps every setting at TRACE; nothing when TRACE is off.
    void logSettings() const;

private:
    template <class Table> void readValueTable(const Table& table);
    template <class Table> void readStringTable(const Table& table);
    template <class Table> void readTypedTable(const Table& table, VariableType expected);
    template <class Table, class Reader> void readKeyed(const Table& table, Reader read);
    const VariableInfo* catalogued(uint16_t index, VariableType tableType1, VariableType tableType2);
    void add(const VariableInfo& info, boost::any value);
    void logCount() const;

    const mivo::logging::Logger& logger_;
    std::shared_ptr<const VariableDescriptions> descriptions_;
    AcquisitionKeyMap& keys_;
    boost::optional<uint32_t> currentKey_;
    Settings settings_;
};

}}} // namespace mivo::io::vanteq
