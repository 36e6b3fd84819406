// The generator of the SQLite cache of an analysis: it creates the schema and
// fills every table from the three raw files, inside the caller's transaction.
// Also the two helpers the analysis implementation shares with it.
#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CppSQLite3DB;

namespace mivo { namespace calibration { class ICalibrationTransformator; } }

namespace mivo { namespace io { namespace vanteq {

// The transformator of a calibration blob, empty when no model reads it.
typedef std::function<boost::shared_ptr<mivo::calibration::ICalibrationTransformator>(
    const std::vector<unsigned char>&)>
    TransformatorDeserializer;

// The transformator of a calibration blob; empty for an empty blob and for a model type the
// serialization does not list. Other failures are the serialization's standard exceptions.
boost::shared_ptr<mivo::calibration::ICalibrationTransformator>
deserializeTransformatorBlob(const std::vector<unsigned char>& blob);

class CacheGenerator {
public:
    // Does the whole job: schema, RequestedVariables, then every row from the raw files next to
    // zorPath. allVariables: every described variable (else the minimal set plus requested).
    // Errors leave as exceptions; the caller's transaction must then not be committed.
    // The deserializer is replaced only by tests that bring their own calibration models.
    CacheGenerator(const boost::filesystem::path& zorPath, CppSQLite3DB& db, bool allVariables,
                   const std::unordered_set<std::string>& requested,
                   TransformatorDeserializer deserializer = deserializeTransformatorBlob);
    ~CacheGenerator();
    CacheGenerator(const CacheGenerator&) = delete;
    CacheGenerator& operator=(const CacheGenerator&) = delete;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// A UTC date-time with its UTC offset in minutes as local ISO text, for example
// "2020-01-02T00:30:00.000+01:00". Hours, minutes and seconds carry over; an offset of a whole day
// or more raises std::out_of_range "Time-zone offset > 23:59.", an invalid date the date library's error.
std::string utcToLocalTimeIso8601(uint16_t year, uint16_t month, uint16_t day, uint32_t hour, uint32_t minute,
                                  uint32_t second, uint32_t millisecond, int32_t utcOffsetMinutes);

}}} // namespace mivo::io::vanteq
