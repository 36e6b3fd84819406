// The simple calibration polynomial: its text form written and read back, the
// refusals of the reader, tolerance equality and the dump.
#include "calibration-core/transformation/CalibrationPolynomialSimple.h"
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"

#include <boost/make_shared.hpp>
#include <boost/smart_ptr/bad_weak_ptr.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace cal = mivo::calibration;
namespace tr = mivo::calibration::Transformation;

namespace {

// Returns the concrete class in a shared pointer, so tests can call Serialize, IsEqual and Clone
// without a cast. The shared ownership matters: Serialize on an unowned object throws, as the
// first test shows.
boost::shared_ptr<tr::CalibrationPolynomialSimple> simple(const std::vector<double>& coefficients, double parentMass,
                                                          double minArg, double maxArg) {
    return boost::make_shared<tr::CalibrationPolynomialSimple>(coefficients, parentMass, minArg, maxArg);
}

TEST(CalibrationPolynomialSimpleTest, TextFormOfTheTwoCoefficientExampleAndOfTheDefault) {
    // Text already in the string must survive, because Serialize appends to it and does not
    // replace it.
    std::string text = "x ";
    simple({1.0, 0.5}, 1000.0, 2.0, 3.0)->Serialize(text);
    // After the two tags come the count 2, the coefficients 1 and 0.5, then parent mass 1000 and
    // the argument range 2 to 3. Each item is followed by a space, the last one too, so that
    // further text can be appended directly.
    EXPECT_EQ("x V1.0CCalibPolynomial V1.0VectorDouble 2 1 0.5 1000 2 3 ", text);
    std::string empty;
    boost::make_shared<tr::CalibrationPolynomialSimple>()->Serialize(empty);
    // The first zero is the coefficient count; the other three are parent mass, lower and upper
    // argument.
    EXPECT_EQ("V1.0CCalibPolynomial V1.0VectorDouble 0 0 0 0 ", empty);
    // An object on the stack has no owning shared pointer, so Serialize fails with bad_weak_ptr.
    // The string must still read "keep" afterwards: the error has to come before anything is
    // appended.
    tr::CalibrationPolynomialSimple unowned;
    std::string untouched = "keep";
    EXPECT_THROW(unowned.Serialize(untouched), boost::bad_weak_ptr);
    EXPECT_EQ("keep", untouched);
}

TEST(CalibrationPolynomialSimpleTest, TextReadsBackToAnEqualPolynomial) {
    // Values such as 0.1 and 1234.5678901234567 have no exact binary form and need up to 17
    // significant digits in the text. With fewer digits the coefficients would not compare exactly
    // equal below.
    const auto written = simple({0.1, -2.5e-7, 3.0}, 1234.5678901234567, 0.1, 1e6);
    std::string text;
    written->Serialize(text);
    // The text ends in a space, so "rest" does not run into the last number. Reading it afterwards
    // shows that the reader stops behind the upper argument and leaves what follows in the stream.
    std::istringstream is(text + "rest");
    const cal::ICalibrationPolynomialSimplePtr read = tr::DeserializePolynomialSimple(is);
    EXPECT_TRUE(read->IsEqual(written));
    EXPECT_EQ(written->GetCoefficients(), read->GetCoefficients());
    std::string rest;
    is >> rest;
    EXPECT_EQ("rest", rest);
}

TEST(CalibrationPolynomialSimpleTest, ReaderRefusesOtherTagsAndShortTexts) {
    // In order: a different version in the first tag, no text at all, a text that ends after the
    // lower argument 2, and a word where the upper argument should be a number.
    const char* const refused[] = {
        "V2.0CCalibPolynomial V1.0VectorDouble 0 1 2 3",
        "",
        "V1.0CCalibPolynomial V1.0VectorDouble 1 5 1000 2",
        "V1.0CCalibPolynomial V1.0VectorDouble 1 5 1000 2 three",
    };
    for (const char* text : refused) {
        std::istringstream is(text);
        try {
            tr::DeserializePolynomialSimple(is);
            // ADD_FAILURE does not leave the loop, so the remaining texts are still tried after
            // one was wrongly accepted.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::invalid_argument& e) {
            // The message is compared character by character, including the two spaces after
            // "string:".
            EXPECT_STREQ("DeserializePolynomialSimple: Invalid polynomial string:  was data written with a newer "
                         "software?",
                         e.what())
                << text;
        }
    }
    // The vector announces three values and holds two. The expected type differs from the one
    // above: std::invalid_argument is a logic_error, so it would not satisfy a check for
    // std::runtime_error.
    std::istringstream damagedVector("V1.0CCalibPolynomial V1.0VectorDouble 3 1 2");
    EXPECT_THROW(tr::DeserializePolynomialSimple(damagedVector), std::runtime_error);
}

TEST(CalibrationPolynomialSimpleTest, EqualityWithinTheToleranceAndExactCoefficients) {
    const auto base = simple({1.0, 2.0}, 1000.0, 2.0, 3.0);
    // The factor 1 + 2e-16 moves a parent mass of 1000 by two steps of a double, about 2.3e-13,
    // which still counts as equal. A difference of 1e-6, relatively 1e-9, does not. The
    // coefficient lists must have the same length, so a trailing zero makes two polynomials
    // unequal although they give the same values. An empty right side must yield false and not an
    // exception.
    const struct {
        const char* name;
        cal::ICalibrationPolynomialPtr left;
        cal::ICalibrationPolynomialPtr right;
        bool equal;
    } cases[] = {
        {"same", base, simple({1.0, 2.0}, 1000.0, 2.0, 3.0), true},
        {"parent mass within the tolerance", base, simple({1.0, 2.0}, 1000.0 * (1 + 2e-16), 2.0, 3.0), true},
        {"parent mass beyond it", base, simple({1.0, 2.0}, 1000.000001, 2.0, 3.0), false},
        {"zero and minus zero", simple({}, 0.0, 0.0, 0.0), simple({}, -0.0, 0.0, 0.0), true},
        {"trailing zero coefficient", base, simple({1.0, 2.0, 0.0}, 1000.0, 2.0, 3.0), false},
        {"trailing zero coefficient, asked the other way", simple({1.0, 2.0, 0.0}, 1000.0, 2.0, 3.0), base, false},
        {"other argument range", base, simple({1.0, 2.0}, 1000.0, 2.0, 4.0), false},
        {"polynomial without the simple face", base,
         boost::make_shared<tr::CalibrationPolynomialHPC>(std::vector<double>{1.0, 2.0}, 0, 0, 0, 0), false},
        {"nothing", base, cal::ICalibrationPolynomialPtr(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.equal, c.left->IsEqual(c.right)) << c.name;
}

TEST(CalibrationPolynomialSimpleTest, DumpAndCopies) {
    // Each coefficient is followed by a comma, the last one too, and the coefficient line has a
    // space before its line break while the next two lines have none.
    EXPECT_EQ("\t\t\tCalibrationPolynomialSimple[ \n"
              "\t\t\t\tcoefficients = (1,0.5,) \n"
              "\t\t\t\tparent mass = 1000\n"
              "\t\t\t\tArg range = [2,3]\n"
              "\t\t\t]\n",
              simple({1.0, 0.5}, 1000.0, 2.0, 3.0)->ToString());
    EXPECT_NE(std::string::npos,
              boost::make_shared<tr::CalibrationPolynomialSimple>()->ToString().find("\t\t\t\tcoefficients = () \n"));
    const auto original = simple({1.0}, 5.0, 0.0, 1.0);
    // Clone hands back the general ICloneable, so the cast is needed before coefficients can be
    // set.
    const auto copy = boost::dynamic_pointer_cast<cal::ICalibrationPolynomialSimple>(original->Clone());
    ASSERT_TRUE(copy);
    copy->SetCoefficients({2.0});
    // The new coefficient set on the copy must not appear here, which it would if both objects
    // shared one list.
    EXPECT_EQ(std::vector<double>{1.0}, original->GetCoefficients());
    // The copy is owned, so it can write itself.
    std::string text;
    boost::dynamic_pointer_cast<cal::ICalibrationSerializationConstants>(copy)->Serialize(text);
    // One coefficient, the new value 2, then the parent mass 5 and the range 0 to 1 taken over
    // from the original.
    EXPECT_EQ("V1.0CCalibPolynomial V1.0VectorDouble 1 2 5 0 1 ", text);
}

} // namespace
