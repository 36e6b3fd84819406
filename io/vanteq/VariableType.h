// The type codes of instrument variables and the fixed minimal set of variables
// that every cache catalogues. The same numbers are stored in the cache's
// SupportedVariables.Type column, so they are part of the cache format.
#pragma once

#include <boost/any.hpp>
#include <boost/optional.hpp>
#include <cstddef>
#include <cstdint>
#include <string>

namespace mivo { namespace io { namespace vanteq {

// What a boost::any value of a variable holds, by type: int, double, std::string,
// std::vector<int>, std::vector<double>, std::vector<std::string>.
enum VariableType : int {
    VT_INT = 0,
    VT_DOUBLE = 1,
    VT_STRING = 2,
    VT_INT_VECTOR = 10,
    VT_DOUBLE_VECTOR = 11,
    VT_STRING_VECTOR = 12,
    // A variable of the minimal set that the raw file does not describe; it never carries values.
    VT_UNDESCRIBED = 255,
};

// The raw element type code of a description entry and its vector flag as a VariableType;
// none for a code the cache cannot store.
boost::optional<VariableType> toVariableType(uint8_t rawTypeCode, bool isVector);

// A scalar value as text (integers in decimal, doubles with six decimals); other types
// give "<VariableType=n>". A value of another type than named raises boost::bad_any_cast.
std::string variableValueToText(const boost::any& value, VariableType type);

struct MinimalVariable {
    const char* permanentName;
    uint32_t id;
};

// The variables catalogued whatever the caller asked for, always under these ids.
extern const MinimalVariable minimalVariables[];
extern const std::size_t minimalVariablesCount;

}}} // namespace mivo::io::vanteq
