// Reading the variable tables of a condition into typed settings: entries are
// matched to the catalogue by raw-file index, checked against the table kind,
// and keyed tables resolved through the analysis's acquisition keys.
#include "io/vanteq/VariableSettings.h"

#include "logger/LogRecord.h"

#include <atomic>
#include <utility>

namespace mivo { namespace io { namespace vanteq {

using mivo::logging::Level;
using mivo::logging::LogRecord;

namespace {
// Once per process each; two generations on different threads may both print one.
std::atomic<bool> typeMismatchReported(false);
std::atomic<bool> spectrumBlocksNoted(false);

// One settings object is built per spectrum: the handle is looked up once, not per object.
const mivo::logging::Logger& settingsLogger() {
    // The static local lives until the process ends, so the reference each settings object keeps
    // in `logger_` stays valid for the object's lifetime.
    static const mivo::logging::Logger logger = mivo::logging::Logger::getLogger("mivo.io.vanteq.VariableSettings");
    return logger;
}

} // namespace

// Plain tables are read before keyed ones. As equal names keep their reading order, a variable set
// both ways lists its segment-wide value first and its per-key values after it. `keys_` is only a
// reference, so the map must outlive this object.
VariableSettings::VariableSettings(std::shared_ptr<const VariableDescriptions> descriptions,
                                   AcquisitionKeyMap& keys, const MIVO::io::ZOR::SegmentConditionBlock& segment)
    : logger_(settingsLogger()),
      descriptions_(std::move(descriptions)), keys_(keys) {
    // `currentKey_` is still empty during these five reads, which is what gives their settings
    // NO_ACQUISITION_KEY.
    if (segment.valueTable) readValueTable(*segment.valueTable);
    if (segment.stringTable) readStringTable(*segment.stringTable);
    if (segment.intTable) readTypedTable(*segment.intTable, VT_INT_VECTOR);
    if (segment.doubleTable) readTypedTable(*segment.doubleTable, VT_DOUBLE_VECTOR);
    if (segment.stringVectorTable) readTypedTable(*segment.stringVectorTable, VT_STRING_VECTOR);
    for (const auto& t : segment.extendedValueTables)
        readKeyed(*t, [this](const auto& table) { readValueTable(table); });
    for (const auto& t : segment.extendedStringTables)
        readKeyed(*t, [this](const auto& table) { readStringTable(table); });
    for (const auto& t : segment.extendedIntTables)
        readKeyed(*t, [this](const auto& table) { readTypedTable(table, VT_INT_VECTOR); });
    for (const auto& t : segment.extendedDoubleTables)
        readKeyed(*t, [this](const auto& table) { readTypedTable(table, VT_DOUBLE_VECTOR); });
    for (const auto& t : segment.extendedStringVectorTables)
        readKeyed(*t, [this](const auto& table) { readTypedTable(table, VT_STRING_VECTOR); });
    logCount();
}

VariableSettings::VariableSettings(std::shared_ptr<const VariableDescriptions> descriptions,
                                   AcquisitionKeyMap& keys,
                                   const MIVO::io::ZOR::SpectrumConditionBlock& spectrum)
    : logger_(settingsLogger()),
      descriptions_(std::move(descriptions)), keys_(keys) {
    // `exchange` returns the old value, so of several threads arriving together just one sees
    // false and logs the pair.
    if (!spectrumBlocksNoted.exchange(true)) {
        LogRecord(logger_, Level::DEBUG) << "Ignoring CalibrationBlock in variables.";
        LogRecord(logger_, Level::DEBUG) << "Ignoring MSMSParameterBlock in variables.";
    }
    if (spectrum.valueTable) readValueTable(*spectrum.valueTable);
    if (spectrum.stringTable) readStringTable(*spectrum.stringTable);
    if (spectrum.intTable) readTypedTable(*spectrum.intTable, VT_INT_VECTOR);
    if (spectrum.doubleTable) readTypedTable(*spectrum.doubleTable, VT_DOUBLE_VECTOR);
    if (spectrum.stringVectorTable) readTypedTable(*spectrum.stringVectorTable, VT_STRING_VECTOR);
    logCount();
}

// Two types are accepted because a value table mixes integers and doubles; tables of a single type
// pass it twice. Null tells the reader to skip the entry, whether the index is not catalogued or
// the declared type differs. The pointer leads into the catalogue, which `descriptions_` keeps
// alive.
const VariableInfo* VariableSettings::catalogued(uint16_t index, VariableType tableType1,
                                                 VariableType tableType2) {
    const boost::optional<const VariableInfo&> info = descriptions_->findByIndex(index);
    if (!info)
        return nullptr;
    if (info->type != tableType1 && info->type != tableType2) {
        // The flag is shared by the whole process: after the first mismatch, later ones are
        // dropped without a message, even for other variables.
        if (!typeMismatchReported.exchange(true))
            LogRecord(logger_, Level::WARN) << "Variable type mismatch (declaration<->setting) for "
                                            << info->description.permanentName;
        return nullptr;
    }
    // This is the address of the catalogue entry the optional refers to, not of the local
    // optional, so it remains valid after the return.
    return &*info;
}

// The key comes from `currentKey_` and not from a parameter, so the table readers serve plain and
// keyed tables alike.
void VariableSettings::add(const VariableInfo& info, boost::any value) {
    VariableSetting setting;
    setting.acquisitionKeyId = currentKey_ ? *currentKey_ : NO_ACQUISITION_KEY;
    setting.value = std::move(value);
    // A multimap inserts at the upper end of equal keys, which keeps equal names in reading order.
    settings_.emplace(info.description.permanentName, std::move(setting));
}

template <class Table>
void VariableSettings::readValueTable(const Table& table) {
    for (const auto& entry : table.entries) {
        const VariableInfo* info = catalogued(entry.variableIndex(), VT_INT, VT_DOUBLE);
        if (!info)
            continue;
        // The declared type decides which reading of the entry is taken. The cast to int matters
        // because `boost::any_cast` needs the exact type: `variableValueToText` asks for int when
        // the type is VT_INT.
        if (info->type == VT_INT)
            add(*info, boost::any(static_cast<int>(entry.intValue())));
        else
            add(*info, boost::any(entry.doubleValue()));
    }
}

template <class Table>
void VariableSettings::readStringTable(const Table& table) {
    for (const auto& entry : table.entries) {
        const VariableInfo* info = catalogued(entry.variableIndex, VT_STRING, VT_STRING);
        if (info)
            add(*info, boost::any(entry.text));
    }
}

template <class Table>
void VariableSettings::readTypedTable(const Table& table, VariableType expected) {
    for (const auto& entry : table.entries) {
        const VariableInfo* info = catalogued(entry.variableIndex, expected, expected);
        if (info)
            add(*info, boost::any(entry.values));
    }
}

// Sets the key around one call of `read`, so every setting added meanwhile carries it. The head is
// resolved first, and a table whose key is unknown is skipped whole.
template <class Table, class Reader>
void VariableSettings::readKeyed(const Table& table, Reader read) {
    const int32_t id = keys_.find(makeAcquisitionKey(table.head));
    // This test must come before the cast below: -1 as uint32_t is 0xFFFFFFFF, the value of
    // NO_ACQUISITION_KEY, and the table's settings would pass for segment-wide ones.
    if (id == -1)
        return;
    currentKey_ = static_cast<uint32_t>(id);
    read(table);
    // Without this reset, a setting added later outside a keyed table would inherit the key. If
    // `read` throws, the reset is skipped, but the constructor then fails and no object remains.
    currentKey_ = boost::none;
}

void VariableSettings::logCount() const {
    LogRecord(logger_, Level::TRACE) << "Read " << settings_.size() << " variable settings.";
}

void VariableSettings::logSettings() const {
    if (!logger_.isEnabled(Level::TRACE))
        return;
    for (const auto& setting : settings_) {
        // The lookup finds every name, because `add` takes names from catalogue entries only.
        const VariableType type = descriptions_->getVariableType(setting.first);
        // Vector values appear just as their type number. The signed cast prints
        // NO_ACQUISITION_KEY as -1 instead of 4294967295.
        LogRecord(logger_, Level::TRACE) << "Set " << setting.first << " to "
                                         << variableValueToText(setting.second.value, type) << " for AK "
                                         << static_cast<int32_t>(setting.second.acquisitionKeyId);
    }
}

}}} // namespace mivo::io::vanteq
