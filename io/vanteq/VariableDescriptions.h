// The catalogue of the instrument variables a cache holds: which described
// variables are in the caller's scope, under which variable ids, with which
// texts. Built once per cache generation from the analysis header.
#pragma once

#include "io/vanteq/VariableType.h"
#include "io/vanteq/zorlib/VarTabDescBlock.h"
#include "logger/Logger.h"

#include <boost/optional.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace mivo { namespace io { namespace vanteq {

struct VariableInfo {
    VariableType type = VT_UNDESCRIBED;
    uint32_t variableId = 0;
    MIVO::io::ZOR::VarTabDescEntryBlock description;
};

class VariableDescriptions {
public:
    // allVariables: every described variable of a supported type; otherwise the minimal set plus the
    // requested names. Minimal variables the block does not describe are catalogued as placeholders.
    VariableDescriptions(const MIVO::io::ZOR::VarTabDescBlock& block, const MinimalVariable* minimal,
                         std::size_t minimalCount, bool allVariables,
                         const std::unordered_set<std::string>& requested);

    // By the variable's index in the raw file; empty when not catalogued.
    boost::optional<const VariableInfo&> findByIndex(uint16_t index) const;
    // By permanent name (byte-wise); empty when not catalogued.
    boost::optional<const VariableInfo&> findByName(const std::string& permanentName) const;
    // Raises std::runtime_error "Variable not supported." for a name not catalogued.
    VariableType getVariableType(const std::string& permanentName) const;

    // Raw-file index to catalogue entry, one per catalogued variable; placeholders of undescribed
    // minimal variables sit under free keys above every index of the file.
    const std::unordered_map<uint32_t, VariableInfo>& entries() const { return entries_; }

private:
    mivo::logging::Logger logger_;
    std::unordered_map<uint32_t, VariableInfo> entries_;
    // Permanent name to catalogue key, so that per-setting lookups stay cheap.
    std::unordered_map<std::string, uint32_t> byName_;
};

}}} // namespace mivo::io::vanteq
