// The check of a "calibration.sqlite" before the reader queries it: the file comes from
// outside the program, and SQLite would otherwise run whatever its schema defines (views,
// computed columns, default expressions) and walk whatever its pages claim.
#pragma once

#include <boost/filesystem/path.hpp>

namespace mivo { namespace io { namespace calibration {

// Opens the file read-only on a connection of its own, with small size limits, views,
// triggers and unsafe schema functions disabled, and its work bounded by the file's
// size, then refuses (std::runtime_error) a file that SQLite finds damaged, and each of
// the tables the reader queries that is not a plain table, computes a column when read,
// or has a default that is not a constant. Tables that do not exist are left to the reader.
// SQLite's own failures leave as CppSQLite3Exception.
void checkCalibrationDatabase(const boost::filesystem::path& file);

}}} // namespace mivo::io::calibration
