// Building the variable catalogue of one cache generation: the choice of
// described variables, the fixed ids of the minimal set and the placeholders
// of minimal variables the raw file does not describe.
#include "io/vanteq/VariableDescriptions.h"

#include "diagnostics/ThrowHelpers.h"
#include "logger/LogRecord.h"

#include <algorithm>
#include <cstring>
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
        uint32_t id = 0;
        if (const boost::optional<uint32_t> fixed = fixedIdOf(entry.permanentName)) {
            id = *fixed;
        } else {
            if (!allVariables && requested.count(entry.permanentName) == 0)
                continue;
            id = entry.variableIndex;
            if (isFixedId(id))
                id = ++counter;
        }
        VariableInfo info;
        info.type = *type;
        info.variableId = id;
        info.description = entry;
        if (entries_.emplace(entry.variableIndex, std::move(info)).second) {
            byName_.emplace(entry.permanentName, entry.variableIndex);
            catalogedIds.insert(id);
        }
    }

    for (std::size_t i = 0; i < minimalCount; ++i) {
        if (catalogedIds.count(minimal[i].id) != 0)
            continue;
        const uint32_t index = ++counter;
        VariableInfo placeholder;
        placeholder.type = VT_UNDESCRIBED;
        placeholder.variableId = minimal[i].id;
        placeholder.description.permanentName = minimal[i].permanentName;
        // The key of a placeholder lies above every index of the file (kept wider than the
        // file's 16 bits so that it cannot wrap onto one), so no table entry ever finds it.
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
