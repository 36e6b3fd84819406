// FTMS constants: a0/a1 per calib mode, index offsets folded into freq low,
// the calib-mode checks of the functional classes and their messages.
#include "calibration-core/constants/CalibrationConstantsMakers.h"

#include <boost/pointer_cast.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace cal = mivo::calibration;

namespace {

// A band with freq low 100, width 50 and 11 points, small enough to work out by hand. The modes
// are set without a check here: an unknown calib mode such as 9 is accepted and raises later, when
// the constants are used.
cal::ICalibrationConstantsPhysicalFTMSPtr band(int calibMode, int rawMode) {
    const auto ftms = cal::createConstantsPhysicalFTMS(100, 50, 11);
    ftms->SetCalibMode(calibMode);
    ftms->SetFtmsRawMode(rawMode);
    return ftms;
}

// GetA0 belongs to the linear interface, so the constants are cast to it first. The value is
// derived from the current modes at each call, which is why it can throw for an unknown calib
// mode.
double a0(const cal::ICalibrationConstantsPhysicalFTMSPtr& p) {
    return boost::dynamic_pointer_cast<cal::ICalibrationConstantsPhysicalLinear>(p)->GetA0();
}
double a1(const cal::ICalibrationConstantsPhysicalFTMSPtr& p) {
    return boost::dynamic_pointer_cast<cal::ICalibrationConstantsPhysicalLinear>(p)->GetA1();
}

TEST(FTMSPhysicalConstantsTest, RawOffsetAndStepPerCalibMode) {
    // Raw mode 1 starts at the width, 50; raw modes 0 and 2 start at freq low plus width, 100 + 50
    // = 150. The step is -50 / (11 - 1) = -5 for calib modes 0, 1 and 3, and -50 / 11 for 4, 5 and
    // 6. Calib mode 2 ignores the band and has the fixed axis 0 and 1.
    const struct {
        int calibMode, rawMode;
        double a0, a1;
    } cases[] = {
        {0, 0, 150, -5},         {1, 0, 150, -5},        {3, 1, 50, -5}, {0, 1, 50, -5}, {4, 0, 150, -50.0 / 11},
        {5, 2, 150, -50.0 / 11}, {6, 1, 50, -50.0 / 11}, {2, 0, 0, 1},   {2, 1, 0, 1},
    };
    for (const auto& c : cases) {
        const auto ftms = band(c.calibMode, c.rawMode);
        EXPECT_EQ(c.a0, a0(ftms)) << c.calibMode << " " << c.rawMode;
        EXPECT_EQ(c.a1, a1(ftms)) << c.calibMode << " " << c.rawMode;
    }
}

TEST(FTMSPhysicalConstantsTest, IndexOffsetFoldsIntoFreqLow) {
    // An offset of 2 moves the start by two steps. With raw mode 0, freq low becomes 100 - 10 =
    // 90. With raw mode 1 the start 50 - 10 = 40 must be expressed in raw mode 0, where the width
    // is added, so freq low is 40 - 50 = -10. In calib mode 2 the raw mode stays as it was.
    const struct {
        int calibMode, rawMode;
        double freqLow;
        int rawModeAfter;
    } cases[] = {
        {0, 0, 90, 0}, {0, 1, -10, 0}, {4, 0, 100 - 2 * 50.0 / 11, 0}, {2, 1, 0, 1}, {2, 0, 100, 0},
    };
    for (const auto& c : cases) {
        const auto ftms = band(c.calibMode, c.rawMode);
        // Read before the call, because folding in the offset changes freq low and may change the
        // raw mode, on which both values depend.
        const double a0Before = a0(ftms), a1Before = a1(ftms);
        ftms->AssimilateIndexOffset(2);
        EXPECT_DOUBLE_EQ(c.freqLow, ftms->GetFreqLow()) << c.calibMode << " " << c.rawMode;
        EXPECT_EQ(c.rawModeAfter, ftms->GetFtmsRawMode()) << c.calibMode << " " << c.rawMode;
        // In calib mode 2 the axis is fixed at 0 and 1, so it cannot take up an offset and the
        // relation does not hold.
        if (c.calibMode != 2) {
            EXPECT_DOUBLE_EQ(a0Before + a1Before * 2, a0(ftms)) << c.calibMode << " " << c.rawMode;
        }
    }
}

TEST(FTMSPhysicalConstantsTest, UnknownCalibModeRaisesAndChangesNothing) {
    const auto ftms = band(9, 1);
    const std::string tail = ": invalid calibration constants: icr mode unknown. Expected 0..6, but got 9";
    // ToString fails with the message of GetA1, so the dump asks for the step before the start.
    const struct {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {[&] { a0(ftms); }, "CalibrationConstantsPhysicalFTMS::GetA0()" + tail},
        {[&] { a1(ftms); }, "CalibrationConstantsPhysicalFTMS::GetA1()" + tail},
        {[&] { ftms->AssimilateIndexOffset(2); }, "CalibrationConstantsPhysicalFTMS::AssimilateIndexOffset()" + tail},
        {[&] { ftms->ToString(); }, "CalibrationConstantsPhysicalFTMS::GetA1()" + tail},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(c.message, e.what());
        }
    }
    // The refused AssimilateIndexOffset must not leave the constants half changed: freq low and
    // raw mode are still those set by band().
    EXPECT_EQ(100.0, ftms->GetFreqLow());
    EXPECT_EQ(1, ftms->GetFtmsRawMode());
}

TEST(FTMSPhysicalConstantsTest, RawStartTakesTheSmallerOfRawAndLimit) {
    const auto ftms = cal::createConstantsPhysicalFTMS(100, 50, 11);
    ftms->SetRawStart(5, 3);
    EXPECT_EQ(3.0, ftms->GetFreqLow());
    ftms->SetRawStart(2, 3);
    EXPECT_EQ(2.0, ftms->GetFreqLow());
}

TEST(FTMSFunctionalConstantsTest, FTMS04KeepsBetaNegatedInTheLinearView) {
    const auto ftms = cal::createConstantsFunctionalFTMS04();
    EXPECT_EQ(0.0, ftms->GetBeta());
    // The default beta is negative zero, since the getter negates a stored 0. An equality test
    // cannot see this, as -0.0 == 0.0, so the sign bit is checked.
    EXPECT_TRUE(std::signbit(ftms->GetBeta()));
    ftms->SetBeta(2.5);
    ftms->SetFreqHigh(7);
    // The linear view shows the value as the reciprocal-linear formula adds it, so a beta of 2.5
    // appears there as C0 = -2.5.
    const auto view = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalComputationLinear>(ftms);
    ASSERT_TRUE(view);
    EXPECT_EQ(-2.5, view->GetC0());
    EXPECT_EQ(7.0, view->GetC1());
    EXPECT_FALSE(ftms->IsFtmsFlagSet());
    ftms->SetFtmsRawMode(1);
    // The functional constants have no freq low to take up the offset; they just go back to raw
    // mode 0, in step with the physical constants.
    ftms->AssimilateIndexOffset(3);
    EXPECT_EQ(0, ftms->GetFtmsRawMode());
}

TEST(FTMSFunctionalConstantsTest, CalibModeChecks) {
    // The constructor takes mode 7 unchecked, but the setter refuses the very same value.
    // Constants with an invalid mode can therefore exist, and code that reads the mode must handle
    // them.
    const auto ftms04 = cal::createConstantsFunctionalFTMS04(1, 2, 7);
    EXPECT_EQ(7, ftms04->GetCalibMode());
    try {
        ftms04->SetCalibMode(7);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("CalibrationConstantsFunctionalFTMS04::SetCalibMode: Invalid FTMS mode: 0 or 4 are possible",
                     e.what());
    }
    ftms04->SetCalibMode(4);
    EXPECT_EQ(4, ftms04->GetCalibMode());

    try {
        // This class does check in its constructor, with a message of its own that differs from
        // the setter's.
        cal::createConstantsFunctionalFTMS1356(1, 2, 3, 2);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("CalibrationConstantsFunctionalFTMS1356 c'tor: Invalid FTMS Mode: 1, 3, 5 and 6 are valid",
                     e.what());
    }
    const auto ftms1356 = cal::createConstantsFunctionalFTMS1356(1, 2, 3, 1);
    try {
        ftms1356->SetCalibMode(4);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("CalibrationConstantsFunctionalFTMS1356::SetCalibMode: Invalid FTMS Mode: 1, 3, 5 and 6 are valid",
                     e.what());
    }
    // The refused mode 4 must leave the earlier mode in place.
    EXPECT_EQ(1, ftms1356->GetCalibMode());
}

TEST(FTMSFunctionalConstantsTest, QuadraticFlagComesFromTheConstructorMode) {
    const struct {
        int mode;
        bool flag;
    } cases[] = {{1, false}, {3, true}, {5, false}, {6, true}};
    for (const auto& c : cases) {
        const auto ftms = cal::createConstantsFunctionalFTMS1356(0.5, 2, 3, c.mode);
        EXPECT_EQ(c.flag, ftms->IsPlainQuadratic()) << c.mode;
        // The factory takes the quadratic coefficient first: (0.5, 2, 3) means C2 = 0.5, C0 = 2
        // and C1 = 3, whose square is 9.
        EXPECT_EQ(0.5, ftms->GetC2());
        EXPECT_EQ(2.0, ftms->GetC0());
        EXPECT_EQ(9.0, ftms->GetC1Squared());
    }
    const auto ftms = cal::createConstantsFunctionalFTMS1356(0.5, 2, 3, 1);
    // Mode 3 would set the flag if it were given to the constructor. The setter changes the mode
    // alone, so flag and mode can disagree afterwards.
    ftms->SetCalibMode(3);
    EXPECT_FALSE(ftms->IsPlainQuadratic());
    EXPECT_FALSE(cal::createConstantsFunctionalFTMS1356()->IsPlainQuadratic());
    EXPECT_EQ(1, cal::createConstantsFunctionalFTMS1356()->GetCalibMode());
}

} // namespace
