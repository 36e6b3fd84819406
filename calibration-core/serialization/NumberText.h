// Strict, locale-independent reading of the numbers in calibration texts. A
// token counts only when all of it is a finite number, so a damaged text is
// refused instead of being half read.
#pragma once

#include <istream>
#include <string>

namespace mivo { namespace calibration {

bool parseDoubleToken(const std::string& token, double& value);
bool parseIntToken(const std::string& token, int& value);

// Read the next whitespace-separated token; false when there is none or it is
// not a number of the type (value is then unchanged).
bool readDoubleToken(std::istream& is, double& value);
bool readIntToken(std::istream& is, int& value);

// A double truncated toward zero into an int; false for NaN, infinities and
// values outside the int range (value is then unchanged).
bool truncateToInt(double number, int& value);

}} // namespace mivo::calibration
