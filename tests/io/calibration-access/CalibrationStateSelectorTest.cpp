// The choice of a calibration state: by key, as first or latest state of a source,
// and by default as the latest state complete for the analysis's frames and
// polarities; every failure text.
#include "io/calibration-access/CalibrationStateSelector.h"

#include "sqlite/CppSQLite3.h"
#include "sqlite/cppsqlite_tools.h"
#include "tests/support/CalibrationDatabaseWriter.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace mivo { namespace io { namespace calibration { namespace {

using test::CalibrationDatabaseWriter;
using test::errorTextOf;

CalibrationStateSelector analysis(CalibrationStateSelector s, int64_t frames, bool positive, bool negative,
                                  bool tims = false) {
    s.setAnalysisInfo(frames, positive, negative, tims);
    return s;
}

const boost::optional<std::string> none;

// The state the selector chooses, or the text of the runtime error it raises instead.
std::string choiceOf(const CalibrationStateSelector& selector, CppSQLite3DB& db) {
    try {
        return selector.getUUID(db);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}
CalibrationStateSelector byDefault(const boost::optional<std::string>& source = none, bool latest = true) {
    return CalibrationStateSelector(none, latest, source, false);
}

// States of an analysis of 120 frames, in Id order:
// 1 "posRef" reference, positive only (lab)   2 "frames" 120 frames (lab)
// 3 "gap" 120 rows, largest FrameId 121 (lab) 4 "bothRef" reference, both polarities (instrument)
// 5 "noKey" NULL key (other)
class CalibrationStateSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        CalibrationDatabaseWriter w(dir / "calibration.sqlite");
        const int64_t posRef = w.addState("posRef", "lab", false);
        w.execute("UPDATE CalibrationState SET PositiveReferenceCalibratorId=" +
                  std::to_string(w.addRefCalibration(posRef, 1, 0, 0, 0, 0, {1, 2, 3})) +
                  " WHERE Id=" + std::to_string(posRef));
        const int64_t frames = w.addState("frames", "lab", true);
        w.mapFrames(frames, 120, w.addFrameCalibration(frames, 1, {1, 2, 3}));
        const int64_t gap = w.addState("gap", "lab", true);
        w.mapFrames(gap, 119, 1);
        w.mapFrame(gap, 121, 1);
        w.addState("bothRef", "instrument", false, 1, 1);
        w.addState("it's", "it's", false, 1, 1);
        w.execute("INSERT INTO CalibrationState (Key, Source, HasFrameCalibrators) VALUES (NULL, 'other', 0)");
        w.close();
        db.openFileReadOnly((dir / "calibration.sqlite").string());
    }

    test::TempDir dir;
    CppSQLite3DB db;
};

TEST_F(CalibrationStateSelectorTest, CompleteStatesByFramesAndPolarities) {
    const struct {
        CalibrationStateSelector selector;
        const char* key;
    } cases[] = {
        // A positive-only reference does not fit both polarities; the larger Id wins.
        {analysis(byDefault(), 120, true, true), "it's"},
        {analysis(byDefault(none, false), 120, true, true), "frames"},
        {analysis(byDefault(none, false), 120, true, false), "posRef"},
        {analysis(byDefault(std::string("lab")), 120, true, true), "frames"},
        {analysis(byDefault(std::string("lab"), false), 120, false, true), "frames"},
        {analysis(byDefault(std::string("instrument")), 120, false, true), "bothRef"},
        {analysis(byDefault(std::string("it's")), 120, false, true), "it's"},
        // A gap in the numbering: 120 rows but largest FrameId 121 does not qualify.
        {analysis(byDefault(std::string("lab")), 120, true, false), "frames"},
        {analysis(byDefault(std::string("lab")), 121, true, false), "posRef"},
        // 0 frames: no frame state can qualify, only references.
        {analysis(byDefault(none, false), 0, false, true), "bothRef"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.key, c.selector.getUUID(db)) << c.key;
}

TEST_F(CalibrationStateSelectorTest, IonMobilityFramesMustBeCoveredToo) {
    const CalibrationStateSelector tims = analysis(byDefault(std::string("lab")), 120, true, false, true);
    EXPECT_EQ("Found no complete latest calibration state with source 'lab'", errorTextOf<std::exception>([&] { tims.getUUID(db); }));
    {
        CppSQLite3DB writer;
        writer.openFile((dir / "calibration.sqlite").string());
        writer.executeUpdate("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120)"
                             " INSERT INTO TimsCalibrationMapping SELECT 2, i FROM n");
    }
    EXPECT_EQ("frames", tims.getUUID(db));
}

TEST_F(CalibrationStateSelectorTest, FirstOrLatestWithoutAnalysisInformation) {
    const struct {
        CalibrationStateSelector selector;
        const char* result;
    } cases[] = {
        {CalibrationStateSelector(none, false, none, true), "posRef"},
        {CalibrationStateSelector(none, true, std::string("lab"), true), "gap"},
        {CalibrationStateSelector(none, false, std::string("instrument"), true), "bothRef"},
        // The latest state has a NULL key.
        {CalibrationStateSelector(none, true, none, true), "Found no latest calibration state"},
        {CalibrationStateSelector(none, false, std::string("x' OR '1'='1"), true),
         "Found no first calibration state with source 'x' OR '1'='1'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, choiceOf(c.selector, db));
}

TEST_F(CalibrationStateSelectorTest, AKeyIsUsedAsItIsWithoutAnalysisInformation) {
    const CalibrationStateSelector gap(std::string("gap"), true, none, false);
    EXPECT_FALSE(gap.needsAnalysisInfo());
    EXPECT_EQ("gap", gap.getUUID(db));
    EXPECT_EQ("Calibration state [missing] does not exist",
              errorTextOf<std::exception>([&] { CalibrationStateSelector(std::string("missing"), true, none, false).getUUID(db); }));
    {
        CppSQLite3DB writer;
        writer.openFile((dir / "calibration.sqlite").string());
        writer.executeUpdate("INSERT INTO CalibrationState (Key, HasFrameCalibrators) VALUES ('gap', 0)");
    }
    EXPECT_EQ("Calibration state [gap] does not exist", errorTextOf<std::exception>([&] { gap.getUUID(db); }));
}

TEST_F(CalibrationStateSelectorTest, MissingAnalysisInformationAndNoCompleteState) {
    const struct {
        CalibrationStateSelector selector;
        const char* text;
    } cases[] = {
        {byDefault(), "Failed to set Analysis Info frame count before calling getUUID"},
        {analysis(byDefault(), -1, true, true), "Failed to set Analysis Info frame count before calling getUUID"},
        {analysis(byDefault(), 120, false, false), "Failed to set Analysis Info polarity before calling getUUID"},
        {analysis(byDefault(std::string("lab"), false), 7, true, true),
         "Found no complete first calibration state with source 'lab'"},
        {analysis(byDefault(std::string("lab")), 7, true, true),
         "Found no complete latest calibration state with source 'lab'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, errorTextOf<std::exception>([&] { c.selector.getUUID(db); }));
}

// Forty states in a file without any index: which one qualifies for an analysis of 30
// frames depends on each state's own mapping rows among those of all the others.
TEST(CalibrationStateSelectorManyStates, TheLatestOrFirstCompleteStateAmongMany) {
    test::TempDir dir;
    {
        test::CalibrationDatabaseLayout plain;
        plain.rowidIds = false;
        CalibrationDatabaseWriter w(dir / "calibration.sqlite", 5, plain);
        w.execute("BEGIN");
        for (int s = 1; s <= 40; ++s) {
            // Every fifth state complete (s 5, 10, ..., 40); the others each miss in another way.
            const std::string source = s % 2 ? "odd" : "even";
            const int64_t id = w.addState("s" + std::to_string(s), source, s != 33);
            const int64_t frames = s % 5 == 0 ? 30 : s % 5 == 1 ? 29 : 30;
            w.mapFrames(id, frames, 1);
            if (s % 5 == 2)
                w.execute("UPDATE FrameMzCalibrationMapping SET FrameId=31 WHERE CalibrationState=" +
                          std::to_string(id) + " AND FrameId=30");
            if (s % 5 == 3)
                w.mapFrame(id, 30, 1);  // 31 rows: frame 30 twice
            if (s % 5 == 4)
                w.execute("UPDATE CalibrationState SET HasFrameCalibrators=0 WHERE Id=" + std::to_string(id));
        }
        // State 33 calibrates by reference, positive only.
        w.execute("UPDATE CalibrationState SET PositiveReferenceCalibratorId=1 WHERE Key='s33'");
        // State 40 shares its frames with the mapping rows of a state that does not exist.
        w.mapFrames(41, 30, 1);
        w.execute("COMMIT");
    }
    CppSQLite3DB db;
    db.openFileReadOnly((dir / "calibration.sqlite").string());
    const struct {
        CalibrationStateSelector selector;
        const char* result;
    } cases[] = {
        {analysis(byDefault(), 30, true, true), "s40"},
        {analysis(byDefault(none, false), 30, true, true), "s5"},
        {analysis(byDefault(std::string("odd")), 30, true, true), "s35"},
        {analysis(byDefault(std::string("odd"), false), 30, true, true), "s5"},
        // A positive analysis: the reference state 33 qualifies as well.
        {analysis(byDefault(std::string("odd")), 30, true, false), "s35"},
        {analysis(byDefault(std::string("even"), false), 30, true, false), "s10"},
        {analysis(byDefault(std::string("odd"), false), 29, true, false), "s1"},
        {analysis(byDefault(std::string("odd"), false), 31, true, false), "s33"},
        {analysis(byDefault(std::string("even")), 29, false, true), "s36"},
        {analysis(byDefault(std::string("even")), 31, false, true),
         "Found no complete latest calibration state with source 'even'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, choiceOf(c.selector, db)) << c.selector.frameCount() << " " << *c.selector.source();
}

// State ids and frame numbers in many storage forms under each declaration of the key
// columns: the choice is the one that the rules give when the database evaluates them
// state by state (two scans of the mapping per state).
TEST(CalibrationStateSelectorManyStates, KeysOfAnyFormCountAsTheDatabaseComparesThem) {
    const std::string perState =
        "SELECT c.Key FROM CalibrationState c WHERE ((c.HasFrameCalibrators=1"
        " AND (SELECT MAX(FrameId) FROM FrameMzCalibrationMapping mp WHERE mp.CalibrationState=c.Id)=?1"
        " AND (SELECT COUNT(*) FROM FrameMzCalibrationMapping mp WHERE mp.CalibrationState=c.Id)=?1)"
        " OR (c.HasFrameCalibrators=0 AND c.PositiveReferenceCalibratorId IS NOT NULL) )"
        " AND (SELECT MAX(FrameId) FROM TimsCalibrationMapping WHERE TimsCalibrationMapping.CalibrationState=c.Id)=?1"
        " AND (SELECT COUNT(*) FROM TimsCalibrationMapping WHERE TimsCalibrationMapping.CalibrationState=c.Id)=?1"
        " ORDER BY Id ";
    // The forms a state id or frame number i is written in, chosen per row.
    const auto form = [](int64_t i, int64_t pick) {
        switch (pick % 5) {
        case 0: return std::to_string(i);
        case 1: return std::to_string(i) + ".0";
        case 2: return "'" + std::to_string(i) + "'";
        case 3: return "'0" + std::to_string(i) + "'";
        default: return "' " + std::to_string(i) + "'";
        }
    };
    int chosen = 0;
    for (const char* keyType : {"INTEGER", "TEXT", "", "NUMERIC"}) {
        test::TempDir dir;
        {
            test::CalibrationDatabaseLayout layout;
            layout.keyType = keyType;
            layout.rowidIds = false;
            CalibrationDatabaseWriter w(dir / "calibration.sqlite", 5, layout);
            w.execute("BEGIN");
            int64_t pick = 0;
            for (int64_t s = 1; s <= 12; ++s) {
                w.addState("s" + std::to_string(s), "", s % 4 != 0, s % 4 == 0 ? boost::optional<int64_t>(1) : boost::none);
                for (int64_t f = 1; f <= 3 + s % 2; ++f)
                    for (const char* table : {"FrameMzCalibrationMapping", "TimsCalibrationMapping"}) {
                        const std::string state = form(s, pick * 7 / 3), frame = form(f, pick / 4);
                        ++pick;
                        w.execute(std::string("INSERT INTO ") + table + " (CalibrationState, FrameId) VALUES (" + state +
                                  ", " + frame + ")");
                    }
            }
            w.execute("COMMIT");
        }
        CppSQLite3DB db;
        db.openFileReadOnly((dir / "calibration.sqlite").string());
        for (const bool latest : {true, false})
            for (const int64_t frames : {0, 3, 4}) {
                std::string expected;
                try {
                    expected = cppsqlite::simpleCheckedQuery<std::string>(
                        db, perState + (latest ? "DESC" : "ASC") + " LIMIT 1",
                        [frames](CppSQLite3Statement& st) { st.bindInt64(1, frames); });
                    ++chosen;
                } catch (const std::runtime_error&) {
                    expected = std::string("Found no complete ") + (latest ? "latest" : "first") + " calibration state";
                }
                const std::string got = choiceOf(analysis(byDefault(none, latest), frames, true, false, true), db);
                EXPECT_EQ(expected, got) << "'" << keyType << "' " << frames << (latest ? " latest" : " first");
            }
    }
    // The forms leave states to choose, not only failures to compare.
    EXPECT_GE(chosen, 4);
}

TEST(CalibrationStateSelector, AnalysisInformationIsNeededWithoutKeyUnlessIgnored) {
    const struct {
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
    CalibrationStateSelector s;
    EXPECT_EQ(-1, s.frameCount());
    EXPECT_TRUE(s.latest());
    s.setAnalysisInfo(120, true, false, false);
    EXPECT_EQ(120, s.frameCount());
    EXPECT_TRUE(s.hasPositive());
    EXPECT_FALSE(s.hasNegative());
}

}}}} // namespace mivo::io::calibration
