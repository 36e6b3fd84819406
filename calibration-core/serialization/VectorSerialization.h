// Text form of a vector of doubles inside transformator and constants texts:
// "V1.0VectorDouble", the count, the elements.
#pragma once

#include <ostream>
#include <sstream>
#include <vector>

namespace mivo { namespace calibration {

// Leaves the stream at 18 significant digits, as the texts after it expect.
void SerializeVector(const std::vector<double>& values, std::ostream& os);

// Also takes the older form, a single number standing for a one-element
// vector. A missing, malformed or truncated vector raises std::runtime_error
// "vector deserialization" and leaves values unchanged.
void DeserializeVector(std::vector<double>& values, std::istringstream& is);

}} // namespace mivo::calibration
