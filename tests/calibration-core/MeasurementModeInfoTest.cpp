// Measurement mode info and reference keys: validity, the dump with the names
// of the known codes, the constructor's parameter order and key snapshots.
#include "calibration-core/transformation/CCORefCalibKeyImpl.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace cal = mivo::calibration;
using cal::Transformation::MeasurementModeInfo;

namespace {

// Pins down how four one-byte codes are stored, judged valid, printed and copied into a key. 255
// means unset: one such code makes the info invalid, while an unknown code such as polarity 2
// still has a dump form, "? (2)". An unset code prints as a bare "?", except the MSMS level, which
// is printed as a number even at 255. The key takes its values from the info at construction and
// does not follow it afterwards.
TEST(MeasurementModeInfoTest, DumpNamesTheKnownCodes) {
    const struct {
        unsigned char acquisitionMode, polarity, scanMode, msmsLevel;
        const char* dump;
    } cases[] = {
        {0, 0, 0, 0, "\tMeasurementModeInfo[ Polarity = +, AcquisitionMode = ? (0), ScanMode = MS, MSMSLevel = 0] \n"},
        {2, 1, 3, 2,
         "\tMeasurementModeInfo[ Polarity = -, AcquisitionMode = TOF reflector, ScanMode = MSMS-HiRes, MSMSLevel = 2] \n"},
        {1, 2, 1, 7,
         "\tMeasurementModeInfo[ Polarity = ? (2), AcquisitionMode = TOF linear, ScanMode = MS-HiRes, MSMSLevel = 7] \n"},
        {255, 255, 255, 255,
         "\tMeasurementModeInfo[ Polarity = ?, AcquisitionMode = ?, ScanMode = ?, MSMSLevel = 255] \n"},
        {3, 0, 4, 1,
         "\tMeasurementModeInfo[ Polarity = +, AcquisitionMode = ? (3), ScanMode = ? (4), MSMSLevel = 1] \n"},
        {1, 0, 2, 0,
         "\tMeasurementModeInfo[ Polarity = +, AcquisitionMode = TOF linear, ScanMode = MSMS, MSMSLevel = 0] \n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.dump, MeasurementModeInfo(c.acquisitionMode, c.polarity, c.scanMode, c.msmsLevel).ToString());
    // A default instance holds four zeros, not four unset codes, so it prints like the first case.
    EXPECT_EQ(cases[0].dump, MeasurementModeInfo().ToString());
}

TEST(MeasurementModeInfoTest, ConstructorTakesAcquisitionModeFirst) {
    // Four different values are used so that swapping two parameters of the same type cannot go
    // unnoticed.
    const MeasurementModeInfo info(2, 1, 0, 3);
    EXPECT_EQ(1, info.GetPolarity());
    EXPECT_EQ(2, info.GetAcquisitionMode());
    EXPECT_EQ(0, info.GetScanMode());
    EXPECT_EQ(3, info.GetMSMSLevel());
}

TEST(MeasurementModeInfoTest, AnyUnsetValueMakesItInvalid) {
    EXPECT_TRUE(MeasurementModeInfo().IsValid());
    for (int which = 0; which < 4; ++which) {
        // A fresh info in each round leaves exactly one code unset, so every check depends on that
        // code alone.
        MeasurementModeInfo info;
        const unsigned char unset = 255;
        if (which == 0)
            info.SetPolarity(unset);
        if (which == 1)
            info.SetAcquisitionMode(unset);
        if (which == 2)
            info.SetScanMode(unset);
        if (which == 3)
            info.SetMSMSLevel(unset);
        EXPECT_FALSE(info.IsValid()) << which;
        // The same question is asked through the key interface, whose callers must get the same
        // answer.
        EXPECT_FALSE(static_cast<const mivo::wyrlegacy::IRefCalibKey&>(info).IsValid()) << which;
    }
}

TEST(MeasurementModeInfoTest, KeyIsASnapshotOfItsSource) {
    MeasurementModeInfo info(1, 0, 2, 3);
    const cal::Transformation::CCORefCalibKeyImpl key(info);
    // Polarity goes from 0 to 255 and scan mode from 2 to 0; the key must keep answering 0 and 2
    // and stay valid.
    info.SetPolarity(255);
    info.SetScanMode(0);
    EXPECT_TRUE(key.IsValid());
    EXPECT_EQ(0, key.GetPolarity());
    EXPECT_EQ(1, key.GetAcquisitionMode());
    EXPECT_EQ(2, key.GetScanMode());
    EXPECT_EQ(3, key.GetMSMSLevel());
    // A key built now copies the unset polarity and is therefore invalid.
    EXPECT_FALSE(cal::Transformation::CCORefCalibKeyImpl(info).IsValid());
}

} // namespace
