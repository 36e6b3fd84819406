// The calibration state selector's choices and the calibration database reader as far
// as it is built: no database, no reader; a database it cannot read yet, a clear refusal.
#include "io/calibration-access/CalibrationReaderSqlite.h"
#include "io/calibration-access/CalibrationStateSelector.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace mivo { namespace io { namespace calibration { namespace {

TEST(CalibrationStateSelector, AnalysisInformationIsNeededWithoutKeyUnlessIgnored) {
    const struct {
        // A key settles the choice of state by itself. With a source instead of a key, the last
        // argument decides: true drops the need for analysis information, false keeps it.
        CalibrationStateSelector selector;
        bool needs;
    } cases[] = {
        {CalibrationStateSelector(), true},
        {CalibrationStateSelector(std::string("k"), true, boost::none, false), false},
        {CalibrationStateSelector(boost::none, false, std::string("src"), true), false},
        {CalibrationStateSelector(boost::none, false, std::string("src"), false), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.needs, c.selector.needsAnalysisInfo());
    // Before setAnalysisInfo is called the frame count is -1, which cannot be mistaken for an
    // analysis with no frames.
    CalibrationStateSelector s;
    EXPECT_EQ(-1, s.frameCount());
    EXPECT_TRUE(s.latest());
    // The first two flags are the presence of positive and of negative spectra, as the getters
    // below show.
    s.setAnalysisInfo(120, true, false, false);
    EXPECT_EQ(120, s.frameCount());
    EXPECT_TRUE(s.hasPositive());
    EXPECT_FALSE(s.hasNegative());
}

TEST(CalibrationReaderSqlite, NoDatabaseGivesNoReaderAndAnUnreadDatabaseIsRefused) {
    test::TempDir dir;
    // A missing file is not an error here: create returns an empty result and does not throw.
    EXPECT_FALSE(CalibrationReaderSqlite::create(dir.path(), CalibrationStateSelector()));
    // One byte is enough, since the test needs a file under the expected name and not a usable
    // database.
    test::writeFile(dir / "calibration.sqlite", "x");
    try {
        CalibrationReaderSqlite::create(dir.path(), CalibrationStateSelector());
        FAIL() << "no refusal";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Calibration source \"calibration.sqlite\" is not supported yet"));
    }
}

}}}} // namespace mivo::io::calibration
