// Building the variable catalogue of one cache generation: the choice of
// described variables, the fixed ids of the minimal set and the placeholders
// of minimal variables the raw file does not describe.
#include "io/vanteq/VariableDescriptions.h"

#include "diagnostics/ThrowHelpers.h"
#include "logger/LogRecord.h"

#include <algorithm>
#include <stdexcept>

namespace mivo { namespace io { namespace vanteq {

using mivo::logging::Level;
using mivo::logging::LogRecord;

VariableDescriptions::VariableDescriptions(const MIVO::io::ZOR::VarTabDescBlock& block,
                                           const MinimalVariable* minimal, std::size_t minimalCount,
                                           bool allVariables, const std::unordered_set<std::string>& requested)
    : logger_(mivo::logging::Logger::getLogger("mivo.io.vanteq.VariableDescriptions")) {
    LogRecord(logger_, Level::TRACE) << "Variable description block has " << block.entries.size()
                                     << " entries.";

    uint32_t counter = 0;
    for (const auto& entry : block.entries)
        counter = std::max<uint32_t>(counter, entry.variableIndex);
    for (std::size_t i = 0; i < minimalCount; ++i)
        counter = std::max(counter, minimal[i].id);

    auto fixedIdOf = [&](const std::string& name) -> boost::optional<uint32_t> {
        for (std::size_t i = 0; i < minimalCount; ++i)
            if (name == minimal[i].permanentName)
                return minimal[i].id;
        return boost::none;
    };
    auto isFixedId = [&](uint32_t id) {
        for (std::size_t i = 0; i < minimalCount; ++i)
            if (minimal[i].id == id)
                return true;
        return false;
    };

    std::unordered_set<uint32_t> catalogedIds;
    for (const auto& entry : block.entries) {
        LogRecord(logger_, Level::TRACE) << entry.permanentName << " (" << entry.displayName << ") idx "
                                         << entry.variableIndex << " type " << static_cast<int>(entry.typeCode)
                                         << " vec " << (entry.vectorFlag == 1 ? 1 : 0);
        const boost::optional<VariableType> type = toVariableType(entry.typeCode, entry.vectorFlag == 1);
        if (!type) {
            LogRecord(logger_, Level::WARN) << "Variable " << entry.permanentName << " has unsupported type "
                                            << static_cast<int>(entry.typeCode) << "; skipping";
            continue;
        }
        const boost::optional<uint32_t> fixed = fixedIdOf(entry.permanentName);
        if (!fixed && !allVariables && requested.count(entry.permanentName) == 0)
            continue;
        // The id is drawn before a repeated index is dropped: a repeat on a fixed id
        // still uses up the next counter value.
        uint32_t id = fixed ? *fixed : entry.variableIndex;
        if (!fixed && isFixedId(id))
            id = ++counter;
        if (entries_.count(entry.variableIndex) != 0)
            continue;
        // Settings are stored under the name, so a second description of it would give
        // a second row with one fixed id, or values of another type than the first.
        if (byName_.count(entry.permanentName) != 0) {
            LogRecord(logger_, Level::WARN) << "Variable " << entry.permanentName << " is described again at idx "
                                            << entry.variableIndex << "; keeping its first description";
            continue;
        }
        VariableInfo info;
        info.type = *type;
        info.variableId = id;
        info.description = entry;
        entries_.emplace(entry.variableIndex, std::move(info));
        byName_.emplace(entry.permanentName, entry.variableIndex);
        catalogedIds.insert(id);
    }

    // Placeholder keys lie above the 16 bits of a file index, so that no table entry
    // of the file, described or not, can ever find one.
    uint32_t placeholderIndex = 0xFFFF;
    for (std::size_t i = 0; i < minimalCount; ++i) {
        if (catalogedIds.count(minimal[i].id) != 0)
            continue;
        const uint32_t index = ++placeholderIndex;
        VariableInfo placeholder;
        placeholder.type = VT_UNDESCRIBED;
        placeholder.variableId = minimal[i].id;
        placeholder.description.permanentName = minimal[i].permanentName;
        if (entries_.emplace(index, std::move(placeholder)).second)
            byName_.emplace(minimal[i].permanentName, index);
        catalogedIds.insert(minimal[i].id);
    }
}

boost::optional<const VariableInfo&> VariableDescriptions::findByIndex(uint16_t index) const {
    const auto it = entries_.find(index);
    if (it == entries_.end())
        return boost::none;
    return it->second;
}

boost::optional<const VariableInfo&> VariableDescriptions::findByName(const std::string& permanentName) const {
    const auto it = byName_.find(permanentName);
    if (it == byName_.end())
        return boost::none;
    return entries_.at(it->second);
}

VariableType VariableDescriptions::getVariableType(const std::string& permanentName) const {
    const boost::optional<const VariableInfo&> info = findByName(permanentName);
    if (!info)
        MIVO_THROW(std::runtime_error("Variable not supported."));
    return info->type;
}

}}} // namespace mivo::io::vanteq
