// The WARN record of the legacy block conversion: this test program exports the
// host's configuration hook, so the conversion's logger writes to standard
// output, which the test captures around one conversion.
#include "tests/support/CapturedOutput.h"

#include "calibration-core/transformation/conversion/CCOConversionUtil.h"
#include "calibration-core/transformation/psd/ICalibrationTransformatorPSD.h"

#include <boost/pointer_cast.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

extern "C" __attribute__((visibility("default"), used)) void mivo_logging_get_logconf(std::string* out) {
    *out = "<mivo-logconf><sink name='out' class='mivo.logging.StdOutSink'/>"
           "<root level='ERROR'><sink ref='out'/></root>"
           "<logger name='mivo.calibration_core.CCOConversionUtil' level='WARN'/></mivo-logconf>";
}

namespace mivo { namespace calibration { namespace {

namespace CAL = wyrlegacy::CALIBRATION;

// Mode 0 is reported as a record, never on the host's standard output by
// itself; modes 3 and above pass without a word. Both give a decorator
// without polynomial over the block's TOF model.
TEST(ConversionWarnings, UnknownPsdModesGiveATransparentDecoratorAndOnlyModeZeroARecord) {
    const std::string record =
        " [WARN ] mivo.calibration_core.CCOConversionUtil: CCOConversionUtil::MapZOR2CCO: unknown psd mode.\n";
    const struct {
        std::uint32_t mode;
        bool recorded;
    } cases[] = {{0, true}, {3, false}, {7, false}};
    for (const auto& c : cases) {
        CAL::PSDCalibrationBlock block;
        block.head.setF64(CAL::TOFFields::TIME_BASE, 0.5);
        block.head.setF64(CAL::TOFFields::C1, 1e12);
        block.head.setU32(CAL::PSDCalibrationBlock::Head::MODE, c.mode);
        test::CapturedOutput out(1);
        const ICalibrationTransformatorPtr t = CCOConversionUtil::MapZOR2CCO(block, ICalibrationTransformatorFactoryPtr());
        const std::string text = out.finish();
        // One line for mode 0 (time stamp and thread, then the record), nothing otherwise.
        const bool oneRecord = text.size() > record.size() &&
                               text.compare(text.size() - record.size(), record.size(), record) == 0 &&
                               std::count(text.begin(), text.end(), '\n') == 1;
        EXPECT_EQ(c.recorded, oneRecord) << c.mode << ": " << text;
        EXPECT_EQ(c.recorded, !text.empty()) << c.mode << ": " << text;
        const auto psd = boost::dynamic_pointer_cast<ICalibrationTransformatorPSD>(t);
        ASSERT_TRUE(psd) << c.mode;
        EXPECT_FALSE(psd->GetPolynomial()) << c.mode;
        EXPECT_EQ(0.5, psd->GetDecoratedTransformator()->IndexToRaw(1)) << c.mode;
    }
}

}}} // namespace mivo::calibration
