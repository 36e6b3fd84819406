// Record tags: the stored hash of record-type names, the name registry behind the
// mismatch messages, and the two ways a tag is read from data.
#include "binaryio/BinaryFailure.h"
#include "binaryio/IHeapBinary.h"
#include "binaryio/MagicNumber.h"
#include "binaryio/OHeapBinary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace mivo::binaryio;

namespace {

// Gives the tag as it stands in data, so that the tests can read it back through an input stream.
OHeapBinary tagBytes(std::uint32_t tag) {
    OHeapBinary out;
    out << tag;
    return out;
}

} // namespace

TEST(MagicNumber, ComputeMagicGivesTheStoredTagsOfRecordNames) {
    // All expected tags start with the hex digits BFA, and the empty name gives the bare base
    // value 0xBFA00000.
    const struct {
        const char* name;
        std::uint32_t tag;
    } cases[] = {
        {"", 0xBFA00000u},
        {"abc", 0xBFA02463u},
        {"std_string_ascii", 0xBFA29610u},
        {"CString-ASCII", 0xBFAB271Du},
        {"ReferenceCalibrator", 0xBFA1F2D3u},
        {"CReferenceCalibrators", 0xBFA36DF5u},
    };
    for (const auto& c : cases) {
        // The static function, the registering constructor and fromName must agree, since a tag
        // made one way is compared with tags made another.
        EXPECT_EQ(c.tag, MagicNumber::computeMagic(c.name)) << '"' << c.name << '"';
        EXPECT_EQ(c.tag, MagicNumber(c.name).value()) << '"' << c.name << '"';
        EXPECT_EQ(c.tag, MagicNumber::fromName(c.name).value()) << '"' << c.name << '"';
    }
    // A null name is treated like the empty one.
    EXPECT_EQ(0xBFA00000u, MagicNumber::computeMagic(nullptr));
}

TEST(MagicNumber, ExplicitValuesAreKeptAndRegisteredUnderTheirName) {
    const MagicNumber array(0xBFA00001u, "CArray");
    EXPECT_EQ(0xBFA00001u, array.value());
    EXPECT_EQ("CArray", MagicNumber::nameOf(0xBFA00001u));
    const MagicNumber lockMass(0xBFA25436u, "CKXMethodMSLockMassRecalibrationParams");
    EXPECT_EQ(0xBFA25436u, lockMass.value());
    // Shows that an explicit value is stored as given and not derived from the name: hashing this
    // name gives a different number.
    EXPECT_NE(MagicNumber::computeMagic("CKXMethodMSLockMassRecalibrationParams"), lockMass.value());
    EXPECT_EQ("CKXMethodMSLockMassRecalibrationParams", MagicNumber::nameOf(0xBFA25436u));
}

// The registry is shared by the whole program and filled by constructing numbers, so a later test
// can see names from an earlier one. Tags and names used here should not be reused elsewhere.
TEST(MagicNumber, RegistryKeepsTheLaterNameAndFromNameRegistersNothing) {
    const MagicNumber first(0x12340001u, "first");
    const MagicNumber second(0x12340001u, "second");
    EXPECT_EQ("second", MagicNumber::nameOf(0x12340001u));
    // Equality looks at the value alone; the two names differ.
    EXPECT_TRUE(first == second);
    const MagicNumber silent = MagicNumber::fromName("never registered name");
    EXPECT_EQ("<unknown number>", MagicNumber::nameOf(silent.value()));
    EXPECT_FALSE(MagicNumber().isSet());
}

TEST(MagicNumber, MismatchNamesFoundAndExpectedTagsInHex) {
    const MagicNumber expected("abc");
    try {
        // The found value has no registered name, so the text falls back to the placeholder. Hex
        // digits are lower case with the x behind them.
        expected.assertMagicIs(0xDEADBEEFu);
        FAIL() << "no failure";
    } catch (const BinaryFailure& e) {
        EXPECT_EQ(StreamError::unexpectedMagic, e.code().value());
        EXPECT_STREQ("Found deadbeefx (<unknown number>) but expected bfa02463x (abc): Unexpected magic number",
                     e.what());
    }
    EXPECT_NO_THROW(expected.assertMagicIs(0xBFA02463u));
}

TEST(MagicNumber, ExpectedReadChecksTheTagInTheData) {
    const MagicNumber expected("abc");
    const OHeapBinary good = tagBytes(0xBFA02463u);
    IHeapBinary goodIn(good.data().data(), good.data().size());
    EXPECT_NO_THROW(goodIn >> expect(expected));
    EXPECT_TRUE(goodIn.isEof());

    // Constructing this number also registers its name, which is why the message below can name
    // the tag it found.
    const MagicNumber other("std_string_ascii");
    const OHeapBinary bad = tagBytes(other.value());
    IHeapBinary badIn(bad.data().data(), bad.data().size());
    try {
        badIn >> expect(expected);
        FAIL() << "no failure";
    } catch (const BinaryFailure& e) {
        EXPECT_STREQ("Found bfa29610x (std_string_ascii) but expected bfa02463x (abc): Unexpected magic number",
                     e.what());
    }
}

TEST(MagicNumber, UnsetNumberTakesTheFirstTagReadAndChecksLaterOnes) {
    OHeapBinary out;
    // The first tag is adopted, the second matches it, and the third differs.
    out << std::uint32_t{0xBFA02463u} << std::uint32_t{0xBFA02463u} << std::uint32_t{0xBFA00000u};
    IHeapBinary in(out.data().data(), out.data().size());
    MagicNumber tag;
    tag.readFrom(in);
    EXPECT_EQ(0xBFA02463u, tag.value());
    EXPECT_NO_THROW(tag.readFrom(in));
    EXPECT_THROW(tag.readFrom(in), BinaryFailure);
    // A failed check leaves the adopted tag in place, so the number can still be used for later
    // checks.
    EXPECT_EQ(0xBFA02463u, tag.value());
}
