// Mix-in of every standard model class: the degree of its functional
// polynomial, set by the model's constructors.
#pragma once

#include <cstdint>

namespace mivo { namespace calibration {

class TransformatorFunctionalDegree {
public:
    virtual ~TransformatorFunctionalDegree() = default;

protected:
    explicit TransformatorFunctionalDegree(std::int64_t functionalDegree) : m_functionalDegree(functionalDegree) {}
    TransformatorFunctionalDegree(const TransformatorFunctionalDegree&) = default;
    TransformatorFunctionalDegree& operator=(const TransformatorFunctionalDegree&) = default;

    std::int64_t m_functionalDegree;
};

}} // namespace mivo::calibration
