// A cache generated in a fresh temporary directory from a synthetic analysis,
// with the builders of analysis parts and the queries the cache tests share.
#pragma once

#include "io/vanteq/CacheGenerator.h"
#include "sqlite/CppSQLite3.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include "io/vanteq/VanteqExceptions.h"

#include <boost/date_time/gregorian/greg_day.hpp>
#include <boost/date_time/gregorian/greg_month.hpp>
#include <boost/date_time/gregorian/greg_year.hpp>
#include <boost/math/policies/error_handling.hpp>
#include <boost/optional.hpp>
#include <sqlite3.h>

#include <functional>
#include <stdexcept>
#include <typeinfo>

#include <string>
#include <unordered_set>
#include <vector>

namespace mivo { namespace io { namespace vanteq {

// Key bytes by name: polarity, acquisition mode, MS level, scan mode.
inline test::ZorKey key(uint8_t polarity, uint8_t acquisitionMode, uint8_t msLevel, uint8_t scanMode) {
    test::ZorKey k;
    k.polarity = polarity;
    k.acquisitionMode = acquisitionMode;
    k.msLevel = msLevel;
    k.scanMode = scanMode;
    return k;
}

inline test::ZorQuickInfo quickInfo(const test::ZorKey& k, uint64_t retentionTime, std::vector<float> precursors,
                                    uint16_t calibrationTypeId, const std::string& calibration) {
    test::ZorQuickInfo q;
    q.key = k;
    q.retentionTime = retentionTime;
    q.precursors = std::move(precursors);
    q.calibrationTypeId = calibrationTypeId;
    q.calibration = calibration;
    return q;
}

inline test::ZorSegment segment(uint32_t number, std::vector<test::ZorTable> tables = {}) {
    test::ZorSegment s;
    s.number = number;
    s.tables = std::move(tables);
    return s;
}

// Intensities follow the number: maximum = number, sum = 10 × number + 1.
inline test::ZorSpectrum spectrum(uint32_t number, uint32_t segmentNumber, boost::optional<test::ZorQuickInfo> q,
                                  std::vector<test::ZorTable> tables = {}) {
    test::ZorSpectrum s;
    s.number = number;
    s.segment = segmentNumber;
    s.tables = std::move(tables);
    if (q) {
        q->maximumIntensity = static_cast<float>(number);
        q->summedIntensity = static_cast<float>(10 * number + 1);
    }
    s.quickInfo = q;
    return s;
}

// The values of the first column of every row, comma-separated, NULL as "NULL".
inline std::string column(CppSQLite3DB& db, const std::string& sql) {
    std::string out;
    for (CppSQLite3Query q = db.executeQuery(sql); !q.isAtEnd(); q.nextRow()) {
        if (!out.empty())
            out += ",";
        out += q.isColumnNull(0) ? "NULL" : q.columnText(0);
    }
    return out;
}

struct GeneratedCache {
    test::TempDir dir;
    test::ZorWrittenAnalysis files;
    CppSQLite3DB db;

    explicit GeneratedCache(const test::ZorAnalysis& analysis, bool allVariables = false,
                            const std::unordered_set<std::string>& requested = {},
                            TransformatorDeserializer deserializer = deserializeTransformatorBlob) {
        files = test::ZorAnalysisWriter::write(analysis, dir.path());
        db.openFile((dir / "analysis.sqlite").string());
        db.executeUpdate("BEGIN TRANSACTION");
        { CacheGenerator generator(files.main, db, allVariables, requested, std::move(deserializer)); }
        db.executeUpdate("COMMIT");
    }

    std::string column(const std::string& sql) { return vanteq::column(db, sql); }
    std::string text(const std::string& sql) { return column(sql); }
    int count(const std::string& sql) { return db.queryScalarInt(sql.c_str(), -1); }
};

// How a generation over damaged raw files ended: "ok", or the kind of defined error, each
// caught by its own type. Anything else (a bad_any_cast, an out_of_range of our own
// indexing) starts with "unexpected", so that it cannot pass for a defined error.
inline std::string generationOutcome(const std::function<void()>& generate) {
    try {
        generate();
        return "ok";
    } catch (const VanteqFileFormatError&) {
        return "format error";
    } catch (const CppSQLite3Exception& e) {
        // A repeated spectrum or key: the cache's own constraints.
        return e.errorCode() == SQLITE_CONSTRAINT ? "SQL constraint" : std::string("unexpected SQL: ") + e.what();
    } catch (const boost::gregorian::bad_year&) {
        return "date";
    } catch (const boost::gregorian::bad_month&) {
        return "date";
    } catch (const boost::gregorian::bad_day_of_month&) {
        return "date";
    } catch (const boost::math::rounding_error&) {
        return "m/z end beyond a 32-bit integer";
    } catch (const std::out_of_range& e) {
        return e.what() == std::string("Time-zone offset > 23:59.") ? "date"
                                                                    : std::string("unexpected: ") + e.what();
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        if (text == "Expected consecutive numbering of segments starting at one." ||
            text == "File format problem: expected different segment.")
            return "segment numbering";
        return "unexpected: " + text;
    } catch (const std::exception& e) {
        return std::string("unexpected ") + typeid(e).name() + ": " + e.what();
    }
}

inline bool isDefinedOutcome(const std::string& outcome) { return outcome.compare(0, 10, "unexpected") != 0; }

}}} // namespace mivo::io::vanteq
