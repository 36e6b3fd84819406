// Deep copies of calibration objects, the copy error of a broken Clone, the
// strategy numbers, and the interface's own range operations.
#include "FakeTransformator.h"

#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/Clone.h"
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/tof/CalibrationConstantsFunctionalTOF1.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"

#include <boost/exception/exception.hpp>
#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>
#include <boost/smart_ptr/bad_weak_ptr.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace cal = mivo::calibration;
using mivo::test::FakeTransformator;

namespace {

// A mode info whose Clone hands out an object of another family.
class BrokenModeInfo : public cal::Transformation::MeasurementModeInfo {
public:
    // The returned object is valid and not empty, so what fails is its conversion to the mode info
    // type that the caller asked for.
    boost::shared_ptr<cal::ICloneable> Clone() const override { return cal::createConstantsPhysicalTOF(); }
};

// Pins each number by its value, so inserting or reordering strategies shows up here. The sequence
// has gaps at 5, 8 and 11, which means that the numbers cannot be derived from the order of the
// names.
TEST(CalibrationStrategyTest, NumbersOfEveryModelAndConstantsClass) {
    EXPECT_EQ(1, cal::CalibrationStrategy::TOF);
    EXPECT_EQ(2, cal::CalibrationStrategy::VINDREL);
    EXPECT_EQ(3, cal::CalibrationStrategy::FTMS);
    EXPECT_EQ(4, cal::CalibrationStrategy::LINEAR);
    EXPECT_EQ(6, cal::CalibrationStrategy::PSD);
    EXPECT_EQ(7, cal::CalibrationStrategy::TELM1);
    EXPECT_EQ(9, cal::CalibrationStrategy::TOF_TEMPERATURE_COMPENSATED);
    EXPECT_EQ(10, cal::CalibrationStrategy::TELM2);
    EXPECT_EQ(12, cal::CalibrationStrategy::TOF2);
    EXPECT_EQ(13, cal::CalibrationStrategy::TOF2_TEMPERATURE_COMPENSATED);

    // Both FTMS classes report 3, so the strategy number alone does not tell them apart. The
    // temperature-compensated classes have numbers of their own, apart from plain TOF1 and TOF2.
    const struct {
        cal::ICalibrationConstantsFunctionalPtr constants;
        int strategy;
    } cases[] = {
        {cal::createConstantsFunctionalTOF1(), 1},
        {cal::createConstantsFunctionalVindrel(), 2},
        {cal::createConstantsFunctionalFTMS04(), 3},
        {cal::createConstantsFunctionalFTMS1356(), 3},
        {cal::createConstantsFunctionalLinear(), 4},
        {cal::createConstantsFunctionalTOF1TemperatureCompensation(0, 1, 0, {25.0},
                                                                   cal::TemperatureCompensationMode(2)),
         9},
        {cal::createConstantsFunctionalTOF2(), 12},
        {cal::createConstantsFunctionalTOF2TemperatureCompensation(), 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.strategy, c.constants->GetCalibrationStrategy()) << c.constants->ToString();
}

TEST(CloneTest, CopyIsIndependentOfTheSource) {
    // The fourth argument is the calibration mode, which the last check on this source reads back
    // as 5.
    const cal::ICalibrationConstantsFunctionalPtr source = cal::createConstantsFunctionalTOF1(1, 2, 3, 5);
    const cal::ICalibrationConstantsFunctionalPtr copy = cal::Clone(source);
    // Stops the test if both pointers name one object, since the independence checks after it
    // would then have no meaning.
    ASSERT_NE(source.get(), copy.get());
    EXPECT_TRUE(copy->IsEqual(source));
    copy->SetCalibMode(7);
    EXPECT_EQ(5, source->GetCalibMode());

    // Here the source is changed after copying, the reverse of the check above: the copy must keep
    // polarity 0 when the source goes to 1.
    const cal::IMeasurementModeInfoPtr info = boost::make_shared<cal::Transformation::MeasurementModeInfo>(1, 0, 2, 3);
    const cal::IMeasurementModeInfoPtr infoCopy = cal::Clone(info);
    info->SetPolarity(1);
    EXPECT_EQ(0, infoCopy->GetPolarity());
    EXPECT_EQ(3, infoCopy->GetMSMSLevel());
}

// Every constants class against the three ways a Clone goes wrong: a copy of a base
// class (slicing), a default object, and a copy sharing its state with the source.
// Sources carry values other than the defaults, and a change made through the copy
// must leave the source as it was.
TEST(CloneTest, CopyOfEveryFunctionalClassIsDeepAndOfItsOwnClass) {
    // The raw mode is set after making the object, so that this field too differs from a default
    // object when the dumps are compared.
    const cal::ICalibrationConstantsFunctionalFTMS04Ptr ftms04 = cal::createConstantsFunctionalFTMS04(2, 3, 4);
    ftms04->SetFtmsRawMode(1);
    const cal::ICalibrationConstantsFunctionalFTMS1356Ptr ftms1356 = cal::createConstantsFunctionalFTMS1356(1, 2, 3, 5);
    ftms1356->SetFtmsRawMode(1);
    const cal::ICalibrationConstantsFunctionalPtr tof2 = cal::createConstantsFunctionalTOF2(1, 2, 3, 4, 5);
    tof2->SetCalibMode(6);
    // Changes the temperatures, the factors and the mode, so any of them that the copy shared with
    // its source would alter the source's dump. ASSERT_TRUE returns from the lambda alone; the
    // calling lambda goes on with its next statement.
    auto retemper = [](const cal::ICalibrationConstantsFunctionalPtr& copy) {
        const auto tc = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTemperatureCompensation>(copy);
        ASSERT_TRUE(tc);
        tc->SetTemperatures({99.0, 98.0});
        tc->SetCorrectionFactors({0.5});
        tc->SetCompensationMode(cal::TemperatureCompensationMode(0));
    };
    // otherMode has to differ from the mode the source already has, which is why FTMS04 and
    // FTMS1356 use other numbers than the rest. An empty alsoChange means that the mode is the
    // sole thing changed.
    const struct {
        const char* name;
        cal::ICalibrationConstantsFunctionalPtr source;
        int otherMode;
        std::function<void(const cal::ICalibrationConstantsFunctionalPtr&)> alsoChange;
    } cases[] = {
        {"TOF1", cal::createConstantsFunctionalTOF1(1, 2, 3, 5), 7, nullptr},
        {"TOF2", tof2, 7, nullptr},
        {"Vindrel", cal::createConstantsFunctionalVindrel(1, 2, 3), 7, nullptr},
        {"linear", cal::createConstantsFunctionalLinear(), 7, nullptr},
        {"FTMS04", ftms04, 0, nullptr},
        {"FTMS1356", ftms1356, 6, nullptr},
        {"TOF1 temperature-compensated",
         cal::createConstantsFunctionalTOF1TemperatureCompensation(1, 2, 3, {25.0, 26.0}, {1.5, 2.5},
                                                                   cal::TemperatureCompensationMode(3)),
         7,
         [&](const cal::ICalibrationConstantsFunctionalPtr& copy) {
             retemper(copy);
             // Besides the compensation data, one of the plain TOF1 constants is changed as well,
             // so both parts of the class are tested for sharing.
             boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF1>(copy)->SetC0(40);
         }},
        {"TOF2 temperature-compensated",
         cal::createConstantsFunctionalTOF2TemperatureCompensation(1, 2, 3, 4, 5, {25.0, 26.0}, {1.5, 2.5},
                                                                   cal::TemperatureCompensationMode(3)),
         7,
         [&](const cal::ICalibrationConstantsFunctionalPtr& copy) {
             retemper(copy);
             boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF2>(copy)->SetC3(40);
         }},
    };
    for (const auto& c : cases) {
        // Adds the name of the case to every failure message in this round of the loop.
        SCOPED_TRACE(c.name);
        const cal::ICalibrationConstantsFunctionalPtr& source = c.source;
        // Taken before the copy is made, so the comparison at the end covers the cloning as well
        // as the changes made through the copy.
        const std::string before = source->ToString();
        const int modeBefore = source->GetCalibMode();
        const cal::ICalibrationConstantsFunctionalPtr copy = cal::Clone(source);
        ASSERT_TRUE(copy);
        ASSERT_NE(source.get(), copy.get());
        // Compares the dynamic types. A copy made by a base class's Clone would still fit the
        // interface pointer and is caught here.
        EXPECT_EQ(typeid(*source), typeid(*copy));
        EXPECT_TRUE(copy->IsEqual(source));
        // Asked both ways, because a class that compares just the fields it knows could accept an
        // object that would not accept it in return.
        EXPECT_TRUE(source->IsEqual(copy));
        EXPECT_EQ(source->GetCalibrationStrategy(), copy->GetCalibrationStrategy());
        // Compares the dumps as a second measure that does not depend on how IsEqual is written.
        EXPECT_EQ(before, copy->ToString());

        // Guards the table itself: setting the mode to the value it already has would prove
        // nothing.
        ASSERT_NE(modeBefore, c.otherMode);
        copy->SetCalibMode(c.otherMode);
        // An empty std::function tests as false; calling it would throw std::bad_function_call.
        if (c.alsoChange)
            c.alsoChange(copy);
        EXPECT_EQ(c.otherMode, copy->GetCalibMode());
        EXPECT_EQ(modeBefore, source->GetCalibMode());
        EXPECT_EQ(before, source->ToString());
        // Inequality is claimed just for the cases that change more than the calibration mode. For
        // the others the test leaves open whether IsEqual looks at the mode.
        if (c.alsoChange) {
            EXPECT_FALSE(copy->IsEqual(source));
        }
    }
}

TEST(CloneTest, CopyOfEveryPhysicalClassIsDeepAndOfItsOwnClass) {
    // The two setters move the modes away from what the maker left, so a copy that dropped them
    // would differ in its dump and in the getters at the end.
    const cal::ICalibrationConstantsPhysicalFTMSPtr ftms = cal::createConstantsPhysicalFTMS(100, 200, 1024);
    ftms->SetCalibMode(4);
    ftms->SetFtmsRawMode(1);
    // Unlike in the functional test, every case must supply a change, because the loop calls it
    // without checking and expects inequality afterwards.
    const struct {
        const char* name;
        cal::ICalibrationConstantsPhysicalPtr source;
        std::function<void(const cal::ICalibrationConstantsPhysicalPtr&)> change;
    } cases[] = {
        {"TOF", cal::createConstantsPhysicalTOF(12, 0.5),
         [](const cal::ICalibrationConstantsPhysicalPtr& copy) {
             boost::dynamic_pointer_cast<cal::ICalibrationConstantsPhysicalTOF>(copy)->SetTimeDelay(40);
         }},
        {"Vindrel", cal::createConstantsPhysicalVindrel(3, 7),
         [](const cal::ICalibrationConstantsPhysicalPtr& copy) {
             boost::dynamic_pointer_cast<cal::ICalibrationConstantsPhysicalVindrel>(copy)->SetBeginRawMass(40);
         }},
        {"FTMS", ftms,
         [](const cal::ICalibrationConstantsPhysicalPtr& copy) {
             // Changes values given to the maker as well as both modes, so a shared part of either
             // kind would show in the source's dump.
             const auto f = boost::dynamic_pointer_cast<cal::ICalibrationConstantsPhysicalFTMS>(copy);
             f->SetFreqLow(40);
             f->SetSize(8);
             f->SetCalibMode(9);
             f->SetFtmsRawMode(0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = c.source->ToString();
        const cal::ICalibrationConstantsPhysicalPtr copy = cal::Clone(c.source);
        ASSERT_TRUE(copy);
        ASSERT_NE(c.source.get(), copy.get());
        EXPECT_EQ(typeid(*c.source), typeid(*copy));
        EXPECT_TRUE(copy->IsEqual(c.source));
        EXPECT_EQ(before, copy->ToString());
        // After this the copy must be unequal while the source still gives its old dump. The first
        // shows that the change took effect, the second that it stayed in the copy.
        c.change(copy);
        EXPECT_FALSE(copy->IsEqual(c.source));
        EXPECT_EQ(before, c.source->ToString());
    }
    // Cloned through the FTMS pointer, so the result has the FTMS getters without a cast. The
    // values must still be 100, 200, 1024, 4 and 1, although the loop has set other ones on an
    // earlier copy.
    const cal::ICalibrationConstantsPhysicalFTMSPtr ftmsCopy = cal::Clone(ftms);
    EXPECT_EQ(100, ftmsCopy->GetFreqLow());
    EXPECT_EQ(200, ftmsCopy->GetFreqWidth());
    EXPECT_EQ(1024, ftmsCopy->GetSize());
    EXPECT_EQ(4, ftmsCopy->GetCalibMode());
    EXPECT_EQ(1, ftmsCopy->GetFtmsRawMode());
}

TEST(CloneTest, EmptySourceGivesEmptyCopy) {
    // An empty pointer is no error: both functions return an empty pointer, so callers can copy
    // optional parts without a check of their own.
    EXPECT_FALSE(cal::Clone(cal::ICalibrationConstantsPhysicalPtr()));
    EXPECT_FALSE(cal::CloneTransformator(cal::ICalibrationTransformatorPtr()));
}

TEST(CloneTest, CopyOfAnotherTypeRaisesPlainError) {
    // The variable has the interface's pointer type, which makes the interface the type that Clone
    // must deliver.
    const cal::IMeasurementModeInfoPtr broken = boost::make_shared<BrokenModeInfo>();
    try {
        cal::Clone(broken);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Error while cloning an object. It is not of type ICloneable. This means there's an error in an "
                     "object's Clone() implementation.",
                     e.what());
        // The error must not carry boost::exception, which boost's throwing helpers would add. The
        // range operations in the last test are expected to carry it.
        EXPECT_EQ(nullptr, dynamic_cast<const boost::exception*>(&e));
    }
}

// A derived class that inherits its base's Clone would be copied as the base.
class SlicedTransformator : public FakeTransformator {};
// Its inherited Clone produces a plain TOF1 object.
class SlicedConstants : public cal::Constants::CalibrationConstantsFunctionalTOF1 {};

TEST(CloneTest, DerivedClassWithoutItsOwnCloneIsRefusedInsteadOfSliced) {
    const std::string message = "Error while cloning an object. It is not of type ICloneable. This means there's an "
                                "error in an object's Clone() implementation.";
    try {
        // The sliced copy would still be a valid transformator, so a cast to the interface could
        // not notice the loss; the copy's class has to match that of the source.
        cal::CloneTransformator(boost::make_shared<SlicedTransformator>());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(message, e.what());
    }
    try {
        // The template argument is given explicitly so that the interface is the requested type.
        // Deduction from the argument would not convert the pointer to the interface.
        cal::Clone<cal::ICalibrationConstantsFunctional>(boost::make_shared<SlicedConstants>());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(message, e.what());
    }
}

TEST(CloneTest, TransformatorCopyOwnsItsOwnConstants) {
    const cal::ICalibrationTransformatorPtr source =
        boost::make_shared<FakeTransformator>(cal::createConstantsFunctionalTOF1(), cal::createConstantsPhysicalTOF());
    source->SetCalibMode(3);
    const cal::ICalibrationTransformatorPtr copy = cal::CloneTransformator(source);
    ASSERT_NE(source.get(), copy.get());
    // The mode set on the copy must not come back through the source, as it would if both worked
    // on the same constants.
    copy->SetCalibMode(8);
    EXPECT_EQ(3, source->GetCalibMode());
    EXPECT_EQ(8, copy->GetCalibMode());
    // The copy must be bound to its own owner, so shared_from_this has to return a pointer to the
    // copy and not to the source.
    EXPECT_EQ(copy, copy->shared_from_this());
}

TEST(ICalibrationTransformatorTest, SharedFromThisNeedsAnOwningPointer) {
    // An object on the stack was never owned by a shared pointer, so it has none to hand out. Code
    // that calls shared_from_this therefore needs a model made with make_shared or the like.
    FakeTransformator unowned;
    EXPECT_THROW(unowned.shared_from_this(), boost::bad_weak_ptr);
}

TEST(ICalibrationTransformatorTest, LegacySerializationFaceReachesTheSameOperations) {
    const cal::ICalibrationTransformatorPtr t = boost::make_shared<FakeTransformator>();
    // Both interfaces are reached by a cast from the same object, so either one must end in the
    // same text and the same bytes.
    const auto legacy = boost::dynamic_pointer_cast<mivo::wyrlegacy::ICalibSerialization>(t);
    const auto face = boost::dynamic_pointer_cast<cal::ICalibrationSerializationTransformators>(t);
    ASSERT_TRUE(legacy);
    ASSERT_TRUE(face);
    std::string viaLegacy, viaFace;
    legacy->SerializeToString(viaLegacy);
    face->SerializeToString(viaFace);
    EXPECT_EQ("V3.0CFakeCalibrationConstants data ", viaLegacy);
    EXPECT_EQ(viaFace, viaLegacy);
    std::vector<unsigned char> blob;
    legacy->SerializeToBlob(blob);
    // The braces make a vector of one byte with the value 0x42, not a vector of that many bytes.
    EXPECT_EQ(std::vector<unsigned char>{0x42}, blob);
}

TEST(ICalibrationTransformatorTest, DefaultRangeOperationsRefuse) {
    // The fake model leaves these range operations to the interface, whose default is to throw and
    // not to return a made-up range.
    const cal::ICalibrationTransformatorPtr t = boost::make_shared<FakeTransformator>();
    try {
        t->monotonicMassRange(500.0);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("monotonicMassRange() not yet implemented for this particular transformator.", e.what());
        // This error does carry boost::exception, in contrast to the plain one that Clone raises.
        EXPECT_NE(nullptr, dynamic_cast<const boost::exception*>(&e));
    }
    try {
        t->usableMassRange(1.0, 2.0);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("usableMassRange() not yet implemented for this particular transformator.", e.what());
    }
}

} // namespace
