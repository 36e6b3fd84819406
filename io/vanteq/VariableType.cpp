// Mapping of raw type codes to variable types, the text form of values, and the
// minimal variable set.
#include "io/vanteq/VariableType.h"

#include <cstdio>

namespace mivo { namespace io { namespace vanteq {

namespace {
const uint8_t RAW_INT32 = 5;
const uint8_t RAW_FLOAT64 = 10;
const uint8_t RAW_TEXT = 11;
} // namespace

// Code and flag together choose the type: code 10 gives VT_DOUBLE without the flag and
// VT_DOUBLE_VECTOR with it. On none, the catalogue constructor logs a warning and leaves the
// variable out.
boost::optional<VariableType> toVariableType(uint8_t rawTypeCode, bool isVector) {
    switch (rawTypeCode) {
    case RAW_INT32: return isVector ? VT_INT_VECTOR : VT_INT;
    case RAW_FLOAT64: return isVector ? VT_DOUBLE_VECTOR : VT_DOUBLE;
    case RAW_TEXT: return isVector ? VT_STRING_VECTOR : VT_STRING;
    default: return boost::none;
    }
}

// `type` selects the cast, so it must match what the value really holds.
std::string variableValueToText(const boost::any& value, VariableType type) {
    switch (type) {
    case VT_INT: return std::to_string(boost::any_cast<int>(value));
    case VT_DOUBLE: {
        // "%f" of the largest double needs 317 characters before the terminator.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%f", boost::any_cast<double>(value));
        return buffer;
    }
    case VT_STRING: return boost::any_cast<const std::string&>(value);
    // Vectors and VT_UNDESCRIBED end here without the value being touched: VT_INT_VECTOR gives
    // "<VariableType=10>".
    default: return "<VariableType=" + std::to_string(static_cast<int>(type)) + ">";
    }
}

// The catalogue keeps other variables off these ids. If a variable outside this set has file index
// 5 and the highest index is 40, it is catalogued under id 41, as 5 is taken here.
const MinimalVariable minimalVariables[] = {
    {"Digitizer_Summation", 2},
    {"Collision_Energy_Act", 5},
    {"MSMS_PreCursorChargeState", 6},
    {"MSMS_IsolationMass_Act", 7},
    {"Quadrupole_IsolationResolution_Act", 8},
    {"TOF_DeviceTempCurrentValue1", 9},
    {"TOF_DeviceTempCurrentValue2", 10},
    {"TOF_SwitchTempCompensation", 11},
    {"TOF_UseOnlyOneTemperature", 12},
    {"TOF_DeviceTempGradient1", 13},
    {"TOF_DeviceTempGradient2", 14},
    {"TOF_DeviceReferenceTemp1", 15},
    {"TOF_DeviceReferenceTemp2", 16},
    {"Prototype_AutoMSMS_Exclusion_Mass_Count", 20},
    {"Prototype_AutoMSMS_Exclusion_Mass_Bin_Width", 21},
    {"Prototype_AutoMSMS_Exclusion_Mass_List_Blocks", 22},
};
// Counted here because the header declares the array without its size; a new row is included
// automatically.
const std::size_t minimalVariablesCount = sizeof(minimalVariables) / sizeof(minimalVariables[0]);

}}} // namespace mivo::io::vanteq
