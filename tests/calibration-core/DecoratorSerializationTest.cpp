// The decorators in the stored forms: the HPC record and the PSD block of a
// blob, the HPC block, index bounds and PSD data section of a text, and the
// factory's decoration, each written and read back through the serializer.
#include "LegacyBlockReads.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "calibration-core/transformation/decorators/CalibrationTransformatorIndexBoundsChecker.h"
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"
#include "calibration-core/transformation/hpc/CalibrationTransformatorHPC.h"
#include "calibration-core/transformation/psd/CalibrationPolynomialPSDFAST.h"
#include "calibration-core/transformation/psd/CalibrationTransformatorPSD.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace cal = mivo::calibration;
namespace tr = mivo::calibration::Transformation;
using mivo::test::readF64;
using mivo::test::readLittleEndian;

namespace {

typedef std::vector<unsigned char> Bytes;

// A quadratic TOF model with calib mode 3.
cal::ICalibrationTransformatorPtr tof() {
    const cal::ICalibrationTransformatorPtr model =
        tr::CalibrationTransformatorFactory().createTransformatorTof(1.5, 0.25, 0.5, 2000.0, 0.003);
    // Mode 3 marks the inner model, so a test can tell its mode from a decorator's own, such as
    // the 9 set on the PSD decorator further down.
    model->SetCalibMode(3);
    return model;
}

// Wraps the inner model in an HPC decorator with the given coefficients. The other polynomial
// values are fixed and all different, with mass limits 100 and 1500, so fields swapped in a stored
// record would show in a comparison.
boost::shared_ptr<tr::CalibrationTransformatorHPC> hpcOver(const cal::ICalibrationTransformatorPtr& inner,
                                                           const std::vector<double>& coefficients) {
    return boost::make_shared<tr::CalibrationTransformatorHPC>(
        inner, boost::make_shared<tr::CalibrationPolynomialHPC>(coefficients, 0.125, -2.5, 100.0, 1500.0));
}

// The two coefficient lists must be equally long, or computing the polynomial's coefficients
// throws std::invalid_argument. Two entries in each list also fix the blob size checked below: 2 *
// 8 = 16 bytes per list.
cal::ICalibrationPolynomialPSDPtr fastPolynomial() {
    return boost::make_shared<tr::CalibrationPolynomialPSDFAST>(std::vector<double>{12, 8}, std::vector<double>{1, 2},
                                                                1.0, 10.0, 1000.0, 1000.0, 100.0, 2000.0);
}

// GoogleTest builds a new fixture object for each test, so no factory or serializer state carries
// over. The factory has to be declared before the serializer, because members are initialised in
// declaration order and the serializer is built from it.
struct DecoratorSerializationTest : ::testing::Test {
    boost::shared_ptr<tr::CalibrationTransformatorFactory> factory = boost::make_shared<tr::CalibrationTransformatorFactory>();
    tr::CalibrationTransformatorFactorySerialization serializer{factory};

    // Starts from an empty vector, so the sizes and byte offsets used in the tests count from the
    // first byte of the blob.
    Bytes blobOf(const cal::ICalibrationTransformatorPtr& transformator) const {
        Bytes blob;
        serializer.SerializeToBlob(transformator, blob);
        return blob;
    }
    std::string textOf(const cal::ICalibrationTransformatorPtr& transformator) const {
        std::string text;
        serializer.SerializeToString(transformator, text);
        return text;
    }
    // Returns the message of an error of type E, or a marker text when reading succeeds. An
    // exception of another type escapes and fails the test, so comparing the result checks the
    // type and the message together. The type must be named exactly enough: std::invalid_argument
    // is a std::logic_error and is not caught as std::runtime_error.
    template <class E>
    std::string readError(const Bytes& blob) const {
        try {
            serializer.DeserializeFromBlob(blob);
        } catch (const E& e) {
            return e.what();
        }
        return "<no error>";
    }
};

TEST_F(DecoratorSerializationTest, HPCOverTOFBlobRoundTripsByteForByte) {
    auto hpc = hpcOver(tof(), {1.5, -0.25, 3e-5});
    const Bytes blob = blobOf(hpc);
    // The HPC record starts at byte 44 and takes 40 fixed bytes plus 8 per coefficient: 44 + 40 +
    // 3 * 8 = 108. The last 24 bytes are the extension, which gives 132.
    ASSERT_EQ(132u, blob.size());
    EXPECT_EQ(1u, readLittleEndian(blob, 0, 2));
    EXPECT_EQ(1u, readLittleEndian(blob, 2, 2));
    EXPECT_EQ(0.125, readF64(blob, 44));
    // The coefficient count is a 16-bit value 34 bytes into the record. The coefficients follow
    // the 40 fixed bytes, so the third one is at 44 + 40 + 2 * 8 = 100.
    EXPECT_EQ(3u, readLittleEndian(blob, 44 + 34, 2));
    EXPECT_EQ(3e-5, readF64(blob, 44 + 40 + 16));

    // The cast gives null if the reader returned a bare model, so the assertion below has to stop
    // the test before the pointer is used.
    const auto read = boost::dynamic_pointer_cast<cal::ICalibrationTransformatorHPC>(serializer.DeserializeFromBlob(blob));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->IsHPCActive());
    EXPECT_TRUE(read->GetPolynomial()->IsEqual(hpc->GetPolynomial()));
    EXPECT_EQ(3, read->GetCalibMode());
    EXPECT_TRUE(read->IsEqual(hpc));
    // Writing the result again also covers what IsEqual leaves out, such as the active flag, which
    // equality of HPC decorators ignores.
    EXPECT_EQ(blob, blobOf(read));

    // The blob keeps a switched-off decorator.
    hpc->SetHPCActive(false);
    const auto off = boost::dynamic_pointer_cast<cal::ICalibrationTransformatorHPC>(
        serializer.DeserializeFromBlob(blobOf(hpc)));
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->IsHPCActive());
}

TEST_F(DecoratorSerializationTest, HPCRecordCutShortIsTheReadError) {
    const Bytes blob = blobOf(hpcOver(tof(), {1.5, -0.25, 3e-5}));
    // Cuts the blob at each length from the start of the record, 44, to one byte before its end,
    // 107. At 108 the record would be complete and just the extension would be absent, so the loop
    // stops there.
    for (std::size_t size = 44; size < 108; ++size)
        EXPECT_EQ("ReadAndThrow: fileAccess.Read(pBuffer, Bytes) is false: CWYRBaseException::READ_NUMBER_OF_BYTES",
                  readError<std::runtime_error>(Bytes(blob.begin(), blob.begin() + static_cast<long>(size))))
            << size;
}

TEST_F(DecoratorSerializationTest, HPCTextKeepsOneCoefficientAndTheUseFlag) {
    auto hpc = hpcOver(tof(), {2.0});
    const auto read = boost::dynamic_pointer_cast<cal::ICalibrationTransformatorHPC>(
        serializer.DeserializeFromString(textOf(hpc)));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->IsEqual(hpc));
    // Comparing the texts as well catches differences that IsEqual does not look at.
    EXPECT_EQ(textOf(hpc), textOf(read));

    hpc->SetHPCActive(false);
    const auto off = boost::dynamic_pointer_cast<cal::ICalibrationTransformatorHPC>(
        serializer.DeserializeFromString(textOf(hpc)));
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->IsHPCActive());
    // The polynomial's own text form of an empty polynomial reads as no polynomial.
    std::string emptyBlock;
    // A polynomial without coefficients still writes a complete block, so the reader has to
    // recognise the empty one by its content and not by a missing section.
    tr::CalibrationPolynomialHPC(std::vector<double>(), 0, 0, 0, 0).Serialize(emptyBlock);
    std::string model = textOf(tof());
    const std::string header = "V3.0CCalibrator 1 1 0 0 -2147483648 2147483647 ";
    // Replaces everything up to and including the end marker of the HPC block, whose 12 characters
    // count the trailing blank. The TOF constants behind it stay as written, so the text is a
    // valid model with a hand-made header and an empty polynomial.
    model.replace(0, model.find("endCHPCData ") + 12, header + emptyBlock);
    // Casting to the common decorator interface rules out a decorator of whatever kind, not just
    // an HPC one.
    EXPECT_FALSE(
        boost::dynamic_pointer_cast<cal::ICalibrationTransformatorDecorator>(serializer.DeserializeFromString(model)));
}

TEST_F(DecoratorSerializationTest, IndexBoundsTravelInTheTextHeaderOnly) {
    // The bounds are fractional on purpose: the text holds whole numbers rounded to the nearest,
    // 10.7 to 11 and 20.2 to 20. Truncating would give 10 for the first, and rounding up would
    // give 21 for the second.
    const auto checker = boost::make_shared<tr::CalibrationTransformatorIndexBoundsChecker>(tof(), 10.7, 20.2);
    const std::string text = textOf(checker);
    // The fourth number after the prefix is 1 here and the bounds follow it. A model without index
    // bounds has 0 there, followed by the smallest and largest 32-bit integers.
    EXPECT_EQ(0u, text.find("V3.0CCalibrator 1 1 0 1 11 20 "));
    const auto read = boost::dynamic_pointer_cast<cal::ICalibrationTransformatorIndexBoundsChecker>(
        serializer.DeserializeFromString(text));
    ASSERT_TRUE(read);
    EXPECT_EQ(11.0, read->GetMinIndex());
    EXPECT_EQ(20.0, read->GetMaxIndex());
    EXPECT_TRUE(tof()->IsEqual(read->GetDecoratedTransformator()));
    // The blob has no place for the bounds: the checker writes the same bytes as the bare model,
    // so reading that blob gives a model without index bounds.
    EXPECT_EQ(blobOf(tof()), blobOf(checker));
}

TEST_F(DecoratorSerializationTest, PSDBlobRoundTripsWithBothCalibModes) {
    const auto psd = boost::make_shared<tr::CalibrationTransformatorPSD>(tof(), fastPolynomial());
    // Mode 9 differs from the inner model's 3, so a reader or writer that mixes up the two modes
    // is noticed.
    psd->SetCalibMode(9);
    const Bytes blob = blobOf(psd);
    // The terms are a 4-byte head, a 104-byte PSD block, two coefficient lists of 2 * 8 bytes and
    // the 24-byte extension, 164 in all. The extension therefore begins at 4 + 104 + 16 + 16 =
    // 140, the base of the two offsets below.
    ASSERT_EQ(4u + 104u + 16u + 16u + 24u, blob.size());
    EXPECT_EQ(6u, readLittleEndian(blob, 0, 2));
    EXPECT_EQ(0u, readLittleEndian(blob, 2, 2));
    // Extension head: the decorator's own mode, then the inner model's.
    EXPECT_EQ(9u, readLittleEndian(blob, 140 + 4, 4));
    EXPECT_EQ(3u, readLittleEndian(blob, 140 + 8, 4));

    const auto read = boost::dynamic_pointer_cast<cal::ICalibrationTransformatorPSD>(serializer.DeserializeFromBlob(blob));
    ASSERT_TRUE(read);
    EXPECT_EQ(9, read->GetCalibMode());
    EXPECT_EQ(3, read->GetDecoratedCalibMode());
    EXPECT_TRUE(read->IsEqual(psd));
    // IsEqual does not compare the PSD decorator's own calib mode, so the byte comparison is
    // needed beside it.
    EXPECT_EQ(blob, blobOf(read));
}

TEST_F(DecoratorSerializationTest, PSDBlockModes) {
    Bytes blob = blobOf(boost::make_shared<tr::CalibrationTransformatorPSD>(tof(), fastPolynomial()));
    // The mode field lies 80 bytes into the block, after the 4-byte head. Overwriting its lowest
    // byte is enough, as the values are small and stored in little-endian order.
    const std::size_t mode = 4 + 80;
    blob[mode] = 1;
    EXPECT_EQ("CCOConversionUtil::MapZOR2CCO: classic psd mode (mode 1) is not supported any more.",
              readError<std::runtime_error>(blob));
    // Unlike mode 1, an unknown mode is not an error. The reader still returns a PSD decorator,
    // but one without a polynomial.
    for (const unsigned char unknown : {0, 3, 7}) {
        blob[mode] = unknown;
        const auto read = boost::dynamic_pointer_cast<cal::ICalibrationTransformatorPSD>(
            serializer.DeserializeFromBlob(blob));
        ASSERT_TRUE(read) << int(unknown);
        EXPECT_FALSE(read->GetPolynomial());
        // The reported mode is 3 whichever of 0, 3 and 7 was stored, so the stored number itself
        // is lost.
        EXPECT_EQ(3, read->GetPSDMode());
        // With no polynomial there is no correction, and both directions have to return exactly
        // the inner model's values.
        for (const double raw : {0.5, 1e3})
            EXPECT_EQ(read->GetDecoratedTransformator()->RawToMass(raw), read->RawToMass(raw));
        EXPECT_EQ(read->GetDecoratedTransformator()->MassToRaw(1e3), read->MassToRaw(1e3));
        Bytes again;
        // Such a decorator can convert but cannot be stored again, because the writer needs a
        // polynomial.
        EXPECT_THROW(serializer.SerializeToBlob(read, again), std::invalid_argument);
    }
}

TEST_F(DecoratorSerializationTest, DamagedPSDBlocksAreRefused) {
    const Bytes blob = blobOf(boost::make_shared<tr::CalibrationTransformatorPSD>(tof(), fastPolynomial()));
    const std::string readFailure =
        "ReadAndThrow: fileAccess.Read(pBuffer, Bytes) is false: CWYRBaseException::READ_NUMBER_OF_BYTES";
    // The lengths run up to 139, one byte short of the end of the coefficient lists at 140. A cut
    // in the head, the block or the lists gives the same read error.
    for (std::size_t size = 1; size < 140; ++size)
        EXPECT_EQ(readFailure, readError<std::runtime_error>(Bytes(blob.begin(), blob.begin() + static_cast<long>(size))))
            << size;
    Bytes farOffset = blob;
    // Sets the top byte of the four bytes that start at 4 + 88. Read as a little-endian offset,
    // the value is at least 0x7F000000, far beyond the 164 bytes of the blob, so the read fails
    // there.
    farOffset[4 + 88 + 3] = 0x7F;
    EXPECT_EQ(readFailure, readError<std::runtime_error>(farOffset));
    Bytes moreSpc = blob;
    // Raises the count from 2 to 3. The extra 8 bytes are still found inside the blob, so reading
    // succeeds and the error comes from the polynomial, as std::invalid_argument and not as the
    // reader's std::runtime_error.
    moreSpc[4 + 98] = 3;
    EXPECT_EQ("CalibrationPolynomialPSDFAST::ComputePolynomialCoefficients: Number of SPC and OCP coefficients differ",
              readError<std::invalid_argument>(moreSpc));
}

TEST_F(DecoratorSerializationTest, PSDTextRoundTripsAndRefusesOtherModes) {
    const auto psd = boost::make_shared<tr::CalibrationTransformatorPSD>(tof(), fastPolynomial());
    const std::string text = textOf(psd);
    const auto read = boost::dynamic_pointer_cast<cal::ICalibrationTransformatorPSD>(serializer.DeserializeFromString(text));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->IsEqual(psd));
    EXPECT_EQ(3, read->GetDecoratedCalibMode());
    EXPECT_EQ(text, textOf(read));

    const std::string reader = "CalibrationTransformatorFactorySerialization::DeserializeFromStringPSD: ";
    // The mode 2 is searched together with the parameters 1, 10 and 1000 that follow it, because a
    // lone 2 could match some other number in the text.
    const std::size_t modeAt = text.find(" 2 1 10 1000");
    // Stops here if the text has another layout, since replacing at npos would throw
    // std::out_of_range and hide the reason.
    ASSERT_NE(std::string::npos, modeAt);
    const struct {
        std::string mode;
        std::string message;
    } cases[] = {
        {" 1 ", reader + "psd classic mode is no longer supported."},
        {" 3 ", reader + "Invalid calibration serialization: Unknown psd type."},
    };
    for (const auto& c : cases) {
        std::string changed = text;
        // Replaces three characters, the digit and the blank on each side, so the text keeps its
        // length and the fields after it stay in place.
        changed.replace(modeAt, 3, c.mode);
        try {
            serializer.DeserializeFromString(changed);
            ADD_FAILURE() << c.mode;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(c.message, e.what());
        }
    }
    std::string otherPrefix = text;
    // Changes just the version in the prefix. The data behind it remains readable, so the refusal
    // rests on the prefix alone.
    otherPrefix.replace(otherPrefix.find("V3.0CPSD"), 8, "V4.0CPSD");
    try {
        serializer.DeserializeFromString(otherPrefix);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(reader + "Calibration deserialization failed: invalid calibration constants prefix string: Expected "
                           "'V1.0CPSDCalibrationConstants', 'V2.0CPSDCalibrationConstants', or "
                           "'V3.0CPSDCalibrationConstants', but found V4.0CPSDCalibrationConstants' instead.",
                  e.what());
    }
}

TEST_F(DecoratorSerializationTest, FactoryDecoratesByThePolynomialsKind) {
    // The first five arguments are those of tof() and the rest those of fastPolynomial(), with the
    // coefficient lists last here. The two comparisons below thus check that the factory passes
    // each value to the right place.
    const auto psd = boost::dynamic_pointer_cast<cal::ICalibrationTransformatorPSD>(factory->createTransformatorPsd(
        1.5, 0.25, 0.5, 2000.0, 0.003, 1.0, 10.0, 1000.0, 1000.0, 100, 2000, {12, 8}, {1, 2}));
    ASSERT_TRUE(psd);
    EXPECT_TRUE(psd->GetPolynomial()->IsEqual(fastPolynomial()));
    EXPECT_TRUE(tof()->GetPhysicalConstants()->IsEqual(psd->GetDecoratedTransformator()->GetPhysicalConstants()));

    // Both calls take the same constants and differ in the polynomial. Its kind at run time
    // decides between an HPC and a PSD decorator.
    const auto hpc = factory->createTransformator(
        cal::createConstantsFunctionalTOF1(), cal::createConstantsPhysicalTOF(),
        boost::make_shared<tr::CalibrationPolynomialHPC>(std::vector<double>{1.0}, 0, 0, 1, 2));
    EXPECT_TRUE(boost::dynamic_pointer_cast<cal::ICalibrationTransformatorHPC>(hpc));
    const auto decorated = factory->createTransformator(cal::createConstantsFunctionalTOF1(),
                                                        cal::createConstantsPhysicalTOF(), fastPolynomial());
    EXPECT_TRUE(boost::dynamic_pointer_cast<cal::ICalibrationTransformatorPSD>(decorated));
}

} // namespace
