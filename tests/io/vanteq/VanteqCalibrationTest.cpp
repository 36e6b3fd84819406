// The spectrum lookups of the calibration sources: the zero-based spectrum index that
// the re-calibration file is asked for, whatever id a cache holds, and the frame count
// and polarities that the state selector is handed from the cache.
#include "io/vanteq/VanteqImpl.h"

#include "sqlite/CppSQLite3.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <limits>
#include <string>

namespace mivo { namespace io { namespace {

TEST(VanteqCalibration, ZeroBasedSpectrumIndexWrapsInsteadOfOverflowing) {
    const struct {
        int64_t id;
        uint64_t index;
    } cases[] = {
        {1, 0},
        {42, 41},
        {0, std::numeric_limits<uint64_t>::max()},
        {-1, std::numeric_limits<uint64_t>::max() - 1},
        {std::numeric_limits<int64_t>::max(), uint64_t(std::numeric_limits<int64_t>::max()) - 1},
        // A tampered cache: one below the smallest signed value is no signed value.
        {std::numeric_limits<int64_t>::min(), uint64_t(std::numeric_limits<int64_t>::max())},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.index, zeroBasedSpectrumIndex(c.id)) << c.id;
}

TEST(VanteqCalibration, SelectorGetsTheHighestSpectrumIdAndThePolaritiesPresent) {
    const struct {
        const char* spectra;   // ids of Spectra rows
        const char* polarities; // Polarity values of AcquisitionKeys rows
        int64_t frameCount;
        bool positive, negative;
    } cases[] = {
        {"(1),(2),(7)", "(0)", 7, true, false},
        {"(3)", "(1)", 3, false, true},
        {"(1),(2)", "(1),(0)", 2, true, true},
        // NULL and values other than 1 are positive.
        {"(5)", "(NULL),(2)", 5, true, false},
        {"(5)", "(1),(1)", 5, false, true},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        CppSQLite3DB db;
        db.openFile((dir / "cache.sqlite").string());
        db.executeUpdate("CREATE TABLE Spectra (Id INTEGER)");
        db.executeUpdate("CREATE TABLE AcquisitionKeys (Polarity INTEGER)");
        db.executeUpdate((std::string("INSERT INTO Spectra VALUES ") + c.spectra).c_str());
        db.executeUpdate((std::string("INSERT INTO AcquisitionKeys VALUES ") + c.polarities).c_str());
        calibration::CalibrationStateSelector selector;
        ASSERT_TRUE(selector.needsAnalysisInfo());
        setAnalysisInfoFromCache(db, selector);
        EXPECT_EQ(c.frameCount, selector.frameCount()) << c.spectra;
        EXPECT_EQ(c.positive, selector.hasPositive()) << c.polarities;
        EXPECT_EQ(c.negative, selector.hasNegative()) << c.polarities;
        EXPECT_FALSE(selector.hasTims());
    }
}

TEST(VanteqCalibration, AnalysisInfoWithoutSpectraOrPolaritiesFails) {
    test::TempDir dir;
    CppSQLite3DB db;
    db.openFile((dir / "cache.sqlite").string());
    db.executeUpdate("CREATE TABLE Spectra (Id INTEGER)");
    db.executeUpdate("CREATE TABLE AcquisitionKeys (Polarity INTEGER)");
    calibration::CalibrationStateSelector selector;
    EXPECT_EQ("Query result unexpectedly NULL: SELECT MAX(Id) FROM Spectra",
              test::errorTextOf<std::exception>([&] { setAnalysisInfoFromCache(db, selector); }));
    db.executeUpdate("INSERT INTO Spectra VALUES (1)");
    EXPECT_EQ("Missing polarity information!", test::errorTextOf<std::exception>([&] { setAnalysisInfoFromCache(db, selector); }));
}

}}} // namespace mivo::io::(anonymous)
