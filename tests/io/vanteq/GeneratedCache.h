// A cache generated in a fresh temporary directory from a synthetic analysis,
// with the builders of analysis parts and the queries the cache tests share.
#pragma once

#include "io/vanteq/CacheGenerator.h"
#include "sqlite/CppSQLite3.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <boost/optional.hpp>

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

}}} // namespace mivo::io::vanteq
