// The creation functions of the special objects: each makes its own class from
// its arguments, as the readers and the factory rely on.
#include "AffineTransformator.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/transformation/CalibrationObjectMakers.h"
#include "calibration-core/transformation/CalibrationPolynomialSimple.h"
#include "calibration-core/transformation/decorators/CalibrationTransformatorIndexBoundsChecker.h"
#include "calibration-core/transformation/linear/CalibrationTransformatorLinear.h"
#include "calibration-core/transformation/psd/CalibrationPolynomialPSDFAST.h"
#include "calibration-core/transformation/psd/CalibrationTransformatorPSD.h"
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM1.h"
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM2.h"
#include "calibration-core/transformation/telm/CalibrationTransformatorTELM1.h"
#include "calibration-core/transformation/telm/CalibrationTransformatorTELM2.h"
#include "calibration-core/transformation/telm/ICalibrationTransformatorTELM.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFLinear.h"

#include <boost/pointer_cast.hpp>
#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace mivo { namespace calibration { namespace {

namespace tr = Transformation;

// Every call builds a fresh model, so the TELM1 and TELM2 cases never share a TOF base and a
// change in one could not show up in the other.
ICalibrationTransformatorPtr tof() {
    return boost::make_shared<tr::CalibrationTransformatorTOFLinear>(createConstantsFunctionalTOF1(0, 1e6, 0),
                                                                     createConstantsPhysicalTOF(0, 1));
}

// Starts from the default polynomial and fills it through setters, because the default maker takes
// no arguments. The measured parent mass of 1000 matches the parent mass given to both simple
// polynomials, so the parts agree with each other before the polynomial goes into
// createTransformatorTELM2.
ICalibrationPolynomialTELM2Ptr telm2Polynomial() {
    const ICalibrationPolynomialTELM2Ptr p = createDefaultPolynomialTELM2();
    p->SetParentPolynomials({createPolynomialSimple({10, 2}, 1000, 0, 100)});
    p->SetGlobalPolynomial(createPolynomialSimple({0, 1}, 1000, 0, 5000));
    p->SetMeasuredParentMass(1000);
    p->SetIgnoreIndexBounds(true);
    return p;
}

TEST(CalibrationObjectMakers, EachMakesItsOwnClassFromItsArguments) {
    // Filled by setters before it is put into the table and handed to createTransformatorTELM1.
    // The IsEqual check further down compares the model's own polynomial with these values, so
    // they must not be changed in between.
    ICalibrationPolynomialTELM1Ptr telm1Polynomial = createDefaultPolynomialTELM1();
    telm1Polynomial->SetTelmCoefficients({1, 2});
    telm1Polynomial->SetMinCalibTime(1);
    telm1Polynomial->SetMaxCalibTime(100);
    const ICalibrationTransformatorPtr inner = test::AffineTransformator::make();
    // The two leading lists must have the same length; the last check of this test passes two
    // values against one and expects a refusal. Of the remaining arguments, 900 is read back below
    // as the calibration mass and 2000 as the upper end of the argument range.
    const ICalibrationPolynomialPSDFASTPtr psdPolynomial =
        createPolynomialPSDFAST({12, 8}, {1, 2}, 1.0, 10.0, 1000.0, 900.0, 100.0, 2000.0);
    const ICalibrationTransformatorPtr psd = createTransformatorPSD(inner, psdPolynomial);
    // Holding each object as an ICloneable lets polynomials and transformators sit in one array.
    // The type is kept by reference since std::type_info cannot be copied; the objects typeid
    // refers to live until the program ends.
    const struct {
        boost::shared_ptr<ICloneable> made;
        const std::type_info& type;
    } cases[] = {
        {createDefaultIndexBoundsChecker(), typeid(tr::CalibrationTransformatorIndexBoundsChecker)},
        {telm1Polynomial, typeid(tr::CalibrationPolynomialTELM1)},
        {createDefaultPolynomialTELM2(), typeid(tr::CalibrationPolynomialTELM2)},
        {createDefaultPolynomialSimple(), typeid(tr::CalibrationPolynomialSimple)},
        {createPolynomialSimple({1, 2}, 1000, 3, 4), typeid(tr::CalibrationPolynomialSimple)},
        {createTransformatorTELM1(telm1Polynomial, tof()), typeid(tr::CalibrationTransformatorTELM1)},
        {createTransformatorTELM2(telm2Polynomial(), tof()), typeid(tr::CalibrationTransformatorTELM2)},
        {psdPolynomial, typeid(tr::CalibrationPolynomialPSDFAST)},
        {psd, typeid(tr::CalibrationTransformatorPSD)},
        {createTransformatorLinear(createConstantsFunctionalLinear(), createConstantsPhysicalLinear()),
         typeid(tr::CalibrationTransformatorLinear)},
    };
    for (const auto& c : cases) {
        // Has to stop the test on an empty pointer, because typeid on a dereferenced null pointer
        // throws std::bad_typeid in the next step.
        ASSERT_TRUE(c.made) << c.type.name();
        // Dereferencing gives the dynamic type of the object, and the comparison is exact: a class
        // derived from the expected one would fail here, which a dynamic cast would let through.
        EXPECT_EQ(c.type, typeid(*c.made.get())) << c.type.name();
    }

    // Parent mass, lower and upper argument all differ, so a maker that passed them on in the
    // wrong order would be caught by the getters.
    const ICalibrationPolynomialSimplePtr simple = createPolynomialSimple({1, 2}, 1000, 3, 4);
    EXPECT_EQ((std::vector<double>{1, 2}), simple->GetCoefficients());
    EXPECT_EQ(1000, simple->GetParentMass());
    EXPECT_EQ(3, simple->GetMinArg());
    EXPECT_EQ(4, simple->GetMaxArg());
    EXPECT_TRUE(createDefaultPolynomialSimple()->GetCoefficients().empty());

    EXPECT_EQ(900.0, psdPolynomial->GetCalibrationMass());
    EXPECT_EQ(2000.0, psdPolynomial->GetMaxArg());
    // The decorator shares the model it wraps; the TOF/TOF models keep copies.
    EXPECT_EQ(inner, boost::dynamic_pointer_cast<ICalibrationTransformatorDecorator>(psd)->GetDecoratedTransformator());
    // The cast is needed to reach GetPolynomial, which belongs to the TELM interface.
    const auto telm1 =
        boost::dynamic_pointer_cast<ICalibrationTransformatorTELM>(createTransformatorTELM1(telm1Polynomial, tof()));
    // Comparing the pointers shows that the model holds another object, and the IsEqual that
    // follows shows that it has the same content. Neither check alone would prove a copy.
    EXPECT_NE(telm1Polynomial, telm1->GetPolynomial());
    EXPECT_TRUE(telm1->GetPolynomial()->IsEqual(telm1Polynomial));
    // A default checker wraps nothing yet, so its decorated transformator is an empty pointer.
    // Callers have to link one before they use it.
    EXPECT_FALSE(boost::dynamic_pointer_cast<ICalibrationTransformatorDecorator>(createDefaultIndexBoundsChecker())
                     ->GetDecoratedTransformator());
    EXPECT_THROW(createPolynomialPSDFAST({1, 2}, {1}, 1.0, 10.0, 1000.0, 900.0, 100.0, 2000.0), std::invalid_argument);
}

}}} // namespace mivo::calibration
