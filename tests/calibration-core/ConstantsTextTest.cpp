// Text forms of every constants class: exact default texts, bit-exact round
// trips, the rest of the line handed on, and damaged texts refused.
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/constants/ftms/CalibrationConstantsFunctionalFTMS1356.h"
#include "calibration-core/constants/tof2/CalibrationConstantsFunctionalTOF2.h"

#include <boost/pointer_cast.hpp>
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cal = mivo::calibration;

namespace {

using Mode = cal::TemperatureCompensationMode;

// Starts from an empty string because Serialize appends instead of replacing. The cast result is
// used at once, so the object must implement the serialization interface.
std::string textOf(const cal::ICloneablePtr& object) {
    std::string text;
    boost::dynamic_pointer_cast<cal::ICalibrationSerializationConstants>(object)->Serialize(text);
    return text;
}

// Changes the object in place and returns the part of the text it did not use, which callers can
// pass to the next reader.
std::string readInto(const cal::ICloneablePtr& object, const std::string& text) {
    return boost::dynamic_pointer_cast<cal::ICalibrationDeserializationConstants>(object)->Deserialize(text);
}

// Tries the functional interface first and falls back to the physical one, so an object passed
// here must implement one of the two. Compensated objects take the first branch.
std::string dumpOf(const cal::ICloneablePtr& object) {
    if (auto f = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctional>(object))
        return f->ToString();
    return boost::dynamic_pointer_cast<cal::ICalibrationConstantsPhysical>(object)->ToString();
}

// Compares the stored bytes, because == would accept 0 where -0 was written and hide a lost sign.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Temperatures, correction factors and compensation mode of a compensated object, in this order.
std::vector<double> compensationValues(const cal::ICloneablePtr& object) {
    auto t = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTemperatureCompensation>(object);
    std::vector<double> v = t->GetTemperatures();
    for (double f : t->GetCorrectionFactors())
        v.push_back(f);
    v.push_back(t->GetCompensationMode());
    return v;
}

// The texts hold less than the objects. Functional linear and Vindrel omit the calib mode,
// physical linear writes nothing at all, and functional FTMS writes four numbers without its calib
// or raw mode. The fourth is the quadratic flag, which calib mode 6 turns on. In a compensated
// text the plain TOF values come first, then the compensation mode and three counted vectors. The
// first vector holds one zero per temperature, so two temperatures give "2 0 0"; the others are
// the temperatures and the factors.
TEST(ConstantsTextTest, DefaultObjectsWriteTheirValuesEachFollowedByOneBlank) {
    const struct {
        cal::ICloneablePtr object;
        const char* text;
    } cases[] = {
        {cal::createConstantsFunctionalTOF1(), "0 1000000000000 0 -1 "},
        {cal::createConstantsPhysicalTOF(), "0 1 "},
        {cal::createConstantsFunctionalLinear(), "0 1 "},
        {cal::createConstantsPhysicalLinear(), ""},
        {cal::createConstantsFunctionalVindrel(), "0 1 0 "},
        {cal::createConstantsPhysicalVindrel(), "0 1 "},
        {cal::createConstantsFunctionalTOF2(), "0 1000000000000 0 0 0 -1 "},
        {cal::createConstantsFunctionalFTMS04(), "0 -0 1 0 "},
        {cal::createConstantsFunctionalFTMS1356(), "0 0 1 0 "},
        {cal::createConstantsFunctionalFTMS1356(0.5, 2, 3, 6), "0.5 2 3 1 "},
        {cal::createConstantsPhysicalFTMS(), "0 0 0 0 0 "},
        {cal::createConstantsFunctionalTOF1TemperatureCompensation(0, 1e12, 0, {20.5}, {1.5}, Mode(2)),
         "0 1000000000000 0 -1 2 V1.0VectorDouble 1 0 V1.0VectorDouble 1 20.5 V1.0VectorDouble 1 1.5 0 1 0 0 "},
        {cal::createConstantsFunctionalTOF2TemperatureCompensation(),
         "0 1000000000000 0 0 0 -1 2 V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble 0 0 1 0 0 "},
        {cal::createConstantsFunctionalTOF2TemperatureCompensation(0, 1e12, 0, 0, 0, {20.5, 21}, {1.5}, Mode(3)),
         "0 1000000000000 0 0 0 -1 3 V1.0VectorDouble 2 0 0 V1.0VectorDouble 2 20.5 21 V1.0VectorDouble 1 1.5 "
         "0 1 0 1 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, textOf(c.object)) << dumpOf(c.object);
}

// Two writes into one string must leave "head " in place and add "2 0.5 " twice, which lets
// several objects be written into one text.
TEST(ConstantsTextTest, SerializeAppendsToTheCallersText) {
    const auto tof = cal::createConstantsPhysicalTOF(2, 0.5);
    std::string text = "head ";
    boost::dynamic_pointer_cast<cal::ICalibrationSerializationConstants>(tof)->Serialize(text);
    boost::dynamic_pointer_cast<cal::ICalibrationSerializationConstants>(tof)->Serialize(text);
    EXPECT_EQ("head 2 0.5 2 0.5 ", text);
}

// Each family: build an object from values, and list the values it holds.
struct RoundTripCase {
    const char* name;
    // How many values make takes from the list; other members of the object get fixed values
    // inside make.
    std::size_t count;
    std::function<cal::ICloneablePtr(const std::vector<double>&)> make;
    // Builds the object that is read into. Its values should differ from the written ones, or a
    // member that the reader skips could go unnoticed.
    std::function<cal::ICloneablePtr()> fresh;
    // May return more than count values, since fixed members such as a calib mode of -7 are
    // checked too. List only members that the text carries.
    std::function<std::vector<double>(const cal::ICloneablePtr&)> values;
};

TEST(ConstantsTextTest, EveryValueReadsBackBitExactly) {
    // These values expose lossy text: 0.1 and 1/3 have no exact binary form, the DBL values are
    // the range limits, -0 tests the sign, and 4.94e-324 is the smallest subnormal number.
    const std::vector<double> hostile = {0.1, DBL_MAX, DBL_MIN, -0.0, -DBL_MAX, 4.9406564584124654e-324, 1.0 / 3.0};
    const RoundTripCase cases[] = {
        {"TOF1", 3,
         [](const std::vector<double>& v) { return cal::createConstantsFunctionalTOF1(v[0], v[1], v[2], -7); },
         [] { return cal::createConstantsFunctionalTOF1(); },
         [](const cal::ICloneablePtr& o) {
             auto t = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF1>(o);
             return std::vector<double>{t->GetC0(), t->GetC1(), t->GetC2(), double(t->GetCalibMode())};
         }},
        {"TOF physical", 2, [](const std::vector<double>& v) { return cal::createConstantsPhysicalTOF(v[0], v[1]); },
         [] { return cal::createConstantsPhysicalTOF(); },
         [](const cal::ICloneablePtr& o) {
             auto t = boost::dynamic_pointer_cast<cal::ICalibrationConstantsPhysicalTOF>(o);
             return std::vector<double>{t->GetTimeDelay(), t->GetTimeBase()};
         }},
        {"linear", 2,
         [](const std::vector<double>& v) {
             // The factory is called without arguments here, so the two coefficients go in through
             // setters. The calib mode is not listed among the values because the text does not
             // carry it.
             auto l = cal::createConstantsFunctionalLinear();
             l->SetC0(v[0]);
             l->SetC1(v[1]);
             return l;
         },
         [] { return cal::createConstantsFunctionalLinear(); },
         [](const cal::ICloneablePtr& o) {
             auto l = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalLinear>(o);
             return std::vector<double>{l->GetC0(), l->GetC1()};
         }},
        {"Vindrel", 3,
         [](const std::vector<double>& v) { return cal::createConstantsFunctionalVindrel(v[0], v[1], v[2]); },
         [] { return cal::createConstantsFunctionalVindrel(); },
         [](const cal::ICloneablePtr& o) {
             auto t = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalVindrel>(o);
             return std::vector<double>{t->GetC0(), t->GetC1(), t->GetC2()};
         }},
        {"Vindrel physical", 2,
         [](const std::vector<double>& v) { return cal::createConstantsPhysicalVindrel(v[0], v[1]); },
         [] { return cal::createConstantsPhysicalVindrel(); },
         [](const cal::ICloneablePtr& o) {
             auto t = boost::dynamic_pointer_cast<cal::ICalibrationConstantsPhysicalVindrel>(o);
             return std::vector<double>{t->GetBeginRawMass(), t->GetMeasurementsPerRawMass()};
         }},
        {"TOF2", 5,
         [](const std::vector<double>& v) { return cal::createConstantsFunctionalTOF2(v[0], v[1], v[2], v[3], v[4]); },
         [] { return cal::createConstantsFunctionalTOF2(); },
         [](const cal::ICloneablePtr& o) {
             auto t = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF2>(o);
             return std::vector<double>{t->GetC0(), t->GetC1(), t->GetC2(), t->GetC3(), t->GetDm()};
         }},
        {"FTMS physical", 2,
         [](const std::vector<double>& v) {
             auto p = cal::createConstantsPhysicalFTMS(v[0], v[1], 1024);
             // Set to values other than the default 0, so that the check proves both modes are
             // carried by the text along with the size 1024.
             p->SetCalibMode(5);
             p->SetFtmsRawMode(1);
             return p;
         },
         [] { return cal::createConstantsPhysicalFTMS(); },
         [](const cal::ICloneablePtr& o) {
             auto p = boost::dynamic_pointer_cast<cal::ICalibrationConstantsPhysicalFTMS>(o);
             return std::vector<double>{p->GetFreqLow(), p->GetFreqWidth(), double(p->GetSize()),
                                        double(p->GetCalibMode()), double(p->GetFtmsRawMode())};
         }},
        {"TOF1 compensated", 3,
         [](const std::vector<double>& v) {
             // Two temperatures and one factor give the vectors different lengths, so a reader
             // that mixes them up is noticed. The TOF values stay fixed, as the plain TOF1 case
             // already varies them.
             return cal::createConstantsFunctionalTOF1TemperatureCompensation(0.5, 2e11, -3, {v[0], v[1]}, {v[2]},
                                                                              Mode(1));
         },
         [] { return cal::createConstantsFunctionalTOF1TemperatureCompensation(0, 1, 0, {}, Mode(0)); },
         [](const cal::ICloneablePtr& o) {
             std::vector<double> v = compensationValues(o);
             auto tof = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF1>(o);
             v.insert(v.end(), {tof->GetC0(), tof->GetC1(), tof->GetC2()});
             return v;
         }},
        {"TOF2 compensated", 3,
         [](const std::vector<double>& v) {
             // The same values serve as coefficients and as compensation data, so extreme numbers
             // pass through the plain part and the vectors in one text.
             return cal::createConstantsFunctionalTOF2TemperatureCompensation(v[0], v[1], v[2], 4, 5, {v[1]},
                                                                              {v[0], v[2]}, Mode(3));
         },
         [] { return cal::createConstantsFunctionalTOF2TemperatureCompensation(); },
         [](const cal::ICloneablePtr& o) {
             std::vector<double> v = compensationValues(o);
             auto tof2 = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF2>(o);
             v.insert(v.end(), {tof2->GetC0(), tof2->GetC1(), tof2->GetC2(), tof2->GetC3(), tof2->GetDm()});
             return v;
         }},
    };
    for (const RoundTripCase& c : cases) {
        // Turning the start point puts each of the seven values into each position once. With
        // three values and shift 5 the picks are entries 5, 6 and 0, so the modulo also keeps the
        // index in range.
        for (std::size_t shift = 0; shift < hostile.size(); ++shift) {
            std::vector<double> v(c.count);
            for (std::size_t i = 0; i < c.count; ++i)
                v[i] = hostile[(shift + i) % hostile.size()];
            const cal::ICloneablePtr written = c.make(v);
            const std::string text = textOf(written);
            const cal::ICloneablePtr read = c.fresh();
            readInto(read, text);
            const std::vector<double> expected = c.values(written);
            const std::vector<double> actual = c.values(read);
            // This must stop the test, because the loop below indexes both lists by the expected
            // length, and a compensated object's list grows with the vectors it has read.
            ASSERT_EQ(expected.size(), actual.size()) << c.name;
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_TRUE(sameBits(expected[i], actual[i]))
                    << c.name << " value " << i << " of text '" << text << "': " << actual[i];
        }
    }
}

TEST(ConstantsTextTest, DeserializeReturnsTheRestOfTheLine) {
    const auto tof = cal::createConstantsFunctionalTOF1();
    EXPECT_EQ(" tail", readInto(tof, "1 2 3 7.9 tail\nmore lines\n"));
    EXPECT_EQ(1.0, tof->GetC0());
    EXPECT_EQ(2.0, tof->GetC1());
    EXPECT_EQ(3.0, tof->GetC2());
    EXPECT_EQ(7, tof->GetCalibMode());
    EXPECT_EQ("", readInto(tof, "1 2 3 -7.9"));
    EXPECT_EQ(-7, tof->GetCalibMode());

    const auto tof2 = cal::createConstantsFunctionalTOF2();
    EXPECT_EQ(" tail", readInto(tof2, "1 2 3 4 5 6.9 tail\nsecond line"));
    EXPECT_EQ(5.0, tof2->GetDm());
    EXPECT_EQ(6, tof2->GetCalibMode());

    // Vindrel text has three numbers and no calib mode, so the object keeps its -1 and the fourth
    // word is handed on untouched.
    const auto vindrel = cal::createConstantsFunctionalVindrel();
    EXPECT_EQ(" word", readInto(vindrel, "1.5 2.5 3.5 word"));
    EXPECT_EQ(3.5, vindrel->GetC2());
    EXPECT_EQ(-1, vindrel->GetCalibMode());

    const auto linear = cal::createConstantsFunctionalLinear();
    // A value other than the default shows that reading leaves the calib mode alone. Blanks before
    // the first number are skipped.
    linear->SetCalibMode(4);
    EXPECT_EQ(" 9", readInto(linear, "  5 6 9\n7"));
    EXPECT_EQ(6.0, linear->GetC1());
    EXPECT_EQ(4, linear->GetCalibMode());
    // Physical linear constants read nothing, so the text comes back whole, even with its second
    // line.
    EXPECT_EQ("1 2\n3", readInto(cal::createConstantsPhysicalLinear(), "1 2\n3"));

    const auto compensated = cal::createConstantsFunctionalTOF2TemperatureCompensation();
    const std::string text =
        textOf(cal::createConstantsFunctionalTOF2TemperatureCompensation(0, 1e12, 0, 0, 0, {20.5}, {1.5}, Mode(2)));
    // The four numbers that Serialize writes after the vectors are not consumed on reading. They
    // come back as the rest, so a caller that expects an empty rest after a compensated TOF2 text
    // would be wrong.
    EXPECT_EQ(" 0 1 0 0 ", readInto(compensated, text + "\nnext"));
    EXPECT_EQ(std::vector<double>{20.5}, compensated->GetTemperatures());
    EXPECT_EQ(std::vector<double>{1.5}, compensated->GetCorrectionFactors());
    EXPECT_EQ(2, compensated->GetCompensationMode());
}

// The functional reader consumes four numbers: alpha 0.5, beta -2, high frequency 3 and the flag
// 1. It then looks ahead past 11 to take calib mode 3 and raw mode 1, but returns the text from 11
// onwards. The physical reader needs that same part for size 11, both modes, low frequency 100 and
// width 50. The order is therefore functional first, then physical on the returned rest.
TEST(ConstantsTextTest, FTMSDataSectionIsSharedByFunctionalAndPhysicalReaders) {
    const std::string section = "0.5 -2 3 1 11 3 1 100 50 rest\nnext";
    const auto functional = cal::createConstantsFunctionalFTMS1356();
    const std::string physicalText = readInto(functional, section);
    EXPECT_EQ(" 11 3 1 100 50 rest", physicalText);
    // The getter numbers do not follow the text order: the first number is C2, the second C0 and
    // the third C1.
    EXPECT_EQ(0.5, functional->GetC2());
    EXPECT_EQ(-2.0, functional->GetC0());
    EXPECT_EQ(3.0, functional->GetC1());
    EXPECT_TRUE(functional->IsPlainQuadratic());
    EXPECT_EQ(3, functional->GetCalibMode());
    EXPECT_EQ(1, functional->GetFtmsRawMode());

    const auto physical = cal::createConstantsPhysicalFTMS();
    EXPECT_EQ(" rest", readInto(physical, physicalText));
    EXPECT_EQ(11, physical->GetSize());
    EXPECT_EQ(3, physical->GetCalibMode());
    EXPECT_EQ(1, physical->GetFtmsRawMode());
    EXPECT_EQ(100.0, physical->GetFreqLow());
    EXPECT_EQ(50.0, physical->GetFreqWidth());

    const auto ftms04 = cal::createConstantsFunctionalFTMS04();
    // FTMS04 uses the same layout, but the leading 7 shows up in neither beta nor the high
    // frequency, which come from the second and third numbers.
    EXPECT_EQ(" 11 4 0 1 2", readInto(ftms04, "7 2.5 9 1 11 4 0 1 2"));
    EXPECT_EQ(2.5, ftms04->GetBeta());
    EXPECT_EQ(9.0, ftms04->GetFreqHigh());
    EXPECT_EQ(4, ftms04->GetCalibMode());
}

// Calib mode 3 suits FTMS1356 but is refused by FTMS04, which accepts 4 in the test above. The
// coefficients are stored before the refusal, so beta and the high frequency are already the new
// ones while both modes keep their old values. A caller that catches this error must not assume an
// unchanged object.
TEST(ConstantsTextTest, FTMS1356SectionReadByFTMS04FailsAtTheCalibModeAfterTheCoefficients) {
    const auto ftms04 = cal::createConstantsFunctionalFTMS04(1, 2);
    ftms04->SetFtmsRawMode(5);
    EXPECT_THROW(readInto(ftms04, "0.5 -2 3 1 11 3 1 100 50"), std::invalid_argument);
    EXPECT_EQ(-2.0, ftms04->GetBeta());
    EXPECT_EQ(3.0, ftms04->GetFreqHigh());
    EXPECT_EQ(0, ftms04->GetCalibMode());
    EXPECT_EQ(5, ftms04->GetFtmsRawMode());
}

// In these cases a number is missing, malformed, not finite or out of range, and nothing may be
// stored before the text has proved readable. The integer limits are tested closely: -2147483649
// is one below the smallest 32-bit int. Functional FTMS texts also fail when the numbers they only
// look ahead to are absent, as in "0 1 2 0". A vector count of -1 is refused, and so is a count of
// 2147483647 followed by three numbers.
TEST(ConstantsTextTest, DamagedTextsRaiseAndLeaveTheObjectUnchanged) {
    const struct {
        std::function<cal::ICloneablePtr()> make;
        const char* text;
    } cases[] = {
        {[] { return cal::createConstantsFunctionalTOF1(); }, ""},
        {[] { return cal::createConstantsFunctionalTOF1(); }, "1 2 3"},
        {[] { return cal::createConstantsFunctionalTOF1(); }, "1 nan 3 -1"},
        {[] { return cal::createConstantsFunctionalTOF1(); }, "1 inf 3 -1"},
        {[] { return cal::createConstantsFunctionalTOF1(); }, "1 -inf 3 -1"},
        {[] { return cal::createConstantsFunctionalTOF1(); }, "1 1e999 3 -1"},
        {[] { return cal::createConstantsFunctionalTOF1(); }, "1 2x 3 -1"},
        {[] { return cal::createConstantsFunctionalTOF1(); }, "1 0x10 3 -1"},
        {[] { return cal::createConstantsFunctionalTOF1(); }, "1 2 3 1e10"},
        {[] { return cal::createConstantsFunctionalTOF1(); }, "1 2 3 -2147483649"},
        {[] { return cal::createConstantsFunctionalTOF1(); }, "1 2 3 nan"},
        {[] { return cal::createConstantsPhysicalTOF(); }, "1"},
        {[] { return cal::createConstantsFunctionalLinear(); }, "1 ,5"},
        {[] { return cal::createConstantsFunctionalVindrel(); }, "1 2"},
        {[] { return cal::createConstantsPhysicalVindrel(); }, "x 1"},
        {[] { return cal::createConstantsFunctionalTOF2(); }, "1 2 3 4 5"},
        {[] { return cal::createConstantsFunctionalTOF2(); }, "1 2 3 4 5 inf"},
        {[] { return cal::createConstantsFunctionalFTMS04(); }, "0 1 2 0"},
        {[] { return cal::createConstantsFunctionalFTMS04(); }, "0 1 2 0 11 0"},
        {[] { return cal::createConstantsFunctionalFTMS1356(); }, "0 1 2 1.5 11 1 0"},
        {[] { return cal::createConstantsPhysicalFTMS(); }, "11 0 0 1"},
        {[] { return cal::createConstantsPhysicalFTMS(); }, "11 0 99999999999 1 2"},
        {[] { return cal::createConstantsFunctionalTOF2TemperatureCompensation(); }, "0 1000000000000 0 0 0 -1"},
        {[] { return cal::createConstantsFunctionalTOF2TemperatureCompensation(); },
         "0 1000000000000 0 0 0 -1 2 V1.0VectorDouble -1"},
        {[] { return cal::createConstantsFunctionalTOF2TemperatureCompensation(); },
         "0 1000000000000 0 0 0 -1 2 V1.0VectorDouble 2147483647 1 2 3"},
        {[] { return cal::createConstantsFunctionalTOF1TemperatureCompensation(5, 6, 7, {1}, Mode(3)); },
         "0 1000000000000 0 -1 2 V1.0VectorDouble 1 0 V1.0VectorDouble 1 20.5"},
        {[] { return cal::createConstantsFunctionalTOF1TemperatureCompensation(5, 6, 7, {1}, Mode(3)); },
         "0 1000000000000 0 -1 x V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble 0"},
        {[] { return cal::createConstantsFunctionalTOF1TemperatureCompensation(5, 6, 7, {1}, Mode(3)); },
         "0 1000000000000 0 -1 2 V1.0VectorDouble 0 V1.0VectorDouble 1 nan V1.0VectorDouble 0"},
    };
    for (const auto& c : cases) {
        const cal::ICloneablePtr object = c.make();
        // Both forms are needed: the dump shows modes that some texts omit, and the text keeps
        // digits that some dumps round away. The compensated TOF1 objects start from 5, 6 and 7,
        // so a partly stored text would show.
        const std::string before = dumpOf(object) + textOf(object);
        // Accepts any standard exception; the exact type and message are checked for one case in
        // the next test.
        EXPECT_THROW(readInto(object, c.text), std::exception) << "'" << c.text << "'";
        EXPECT_EQ(before, dumpOf(object) + textOf(object)) << "'" << c.text << "'";
    }
}

// The message names the class and method, then the member that could not be read. The first three
// numbers are fine and 1e10 is finite, but it does not fit an int, so the error must point to
// calibMode. An exception not derived from std::runtime_error passes the handler and fails the
// test.
TEST(ConstantsTextTest, DamagedTextErrorNamesTheReaderAndTheValue) {
    try {
        readInto(cal::createConstantsFunctionalTOF1(), "1 2 3 1e10");
        // Reached only when the reader accepts the text; without it the test would pass with
        // nothing checked.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("CalibrationConstantsFunctionalTOF1::Deserialize: invalid calibration constants text: cannot "
                     "read calibMode",
                     e.what());
    }
}

} // namespace
