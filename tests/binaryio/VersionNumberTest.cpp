// Record versions: order and equality with the empty version, their text, and the
// checks of a version in the data against the one a reader expects.
#include "binaryio/BinaryFailure.h"
#include "binaryio/IHeapBinary.h"
#include "binaryio/OHeapBinary.h"
#include "binaryio/VersionNumber.h"

#include <gtest/gtest.h>

using namespace mivo::binaryio;

// The empty version is a state of its own and not version 0.0: it is unequal to 0.0 and sorts
// before it.
TEST(VersionNumber, EmptyVersionEqualsOnlyItselfAndOrdersFirst) {
    const VersionNumber empty;
    const VersionNumber v10(1, 0);
    const VersionNumber v11(1, 1);
    const VersionNumber v20(2, 0);
    EXPECT_FALSE(empty.isValid());
    EXPECT_TRUE(empty == VersionNumber());
    EXPECT_FALSE(empty == VersionNumber(0, 0));
    EXPECT_TRUE(v11 == VersionNumber(1, 1));
    EXPECT_FALSE(v10 == v11);
    // A version is never less than itself, which sorting and ordered containers rely on.
    EXPECT_FALSE(empty < empty);
    EXPECT_TRUE(empty < VersionNumber(0, 0));
    EXPECT_FALSE(v10 < empty);
    EXPECT_TRUE(v10 < v11);
    // The major number decides first: 1.1 comes before 2.0 although its minor number is larger.
    EXPECT_TRUE(v11 < v20);
    EXPECT_FALSE(v20 < v11);
    EXPECT_FALSE(v11 < v11);
}

TEST(VersionNumber, ToStringIsMajorDotMinorOrEmpty) {
    EXPECT_EQ("1.2", VersionNumber(1, 2).toString());
    // 65535 is the largest value a 16-bit part can hold, and the minor 10 shows that it is printed
    // as a whole number, not as a decimal fraction.
    EXPECT_EQ("65535.10", VersionNumber(65535, 10).toString());
    EXPECT_EQ("", VersionNumber().toString());
}

TEST(VersionNumber, ReadTakesMajorThenMinorAndBecomesValid) {
    OHeapBinary out;
    // The parts are two 16-bit numbers; different values make a swapped order visible.
    out << std::uint16_t{3} << std::uint16_t{7};
    IHeapBinary in(out.data().data(), out.data().size());
    VersionNumber version;
    in >> version;
    EXPECT_TRUE(version.isValid());
    EXPECT_EQ(3, version.getMajor());
    EXPECT_EQ(7, version.getMinor());
}

TEST(VersionNumber, ExpectedReadReportsMismatchAndEmptyExpectation) {
    // Each block opens a new reader on the same four bytes, so every check starts at version 1.0.
    OHeapBinary out;
    out << std::uint16_t{1} << std::uint16_t{0};
    {
        IHeapBinary in(out.data().data(), out.data().size());
        // The check asks for equality, not order: 1.0 is refused although it is older than the
        // expected 1.1.
        try {
            in >> expect(VersionNumber(1, 1));
            FAIL() << "no failure";
        } catch (const BinaryFailure& e) {
            EXPECT_EQ(StreamError::unexpectedVersion, e.code().value());
            EXPECT_STREQ("Found V1.0 but expecting V1.1: Unexpected version number", e.what());
        }
    }
    {
        IHeapBinary in(out.data().data(), out.data().size());
        try {
            in >> expect(VersionNumber());
            FAIL() << "no failure";
        } catch (const BinaryFailure& e) {
            EXPECT_EQ(StreamError::emptyVersion, e.code().value());
            EXPECT_STREQ("Invalid empty version: Empty version number", e.what());
        }
        // The expectation is checked before the data is touched, so the caller's position is
        // unchanged after this failure.
        EXPECT_EQ(0, in.getReadPos()) << "nothing read for an empty expectation";
    }
    {
        IHeapBinary in(out.data().data(), out.data().size());
        EXPECT_NO_THROW(in >> expect(VersionNumber(1, 0)));
        EXPECT_TRUE(in.isEof());
    }
}
