// The container of many small elements on bars between points: piecewise linear over the
// bars (zero outside the points), or a multilevel Haar representation of sampled data whose
// value sums one element per level. Each thread keeps the element it found last per level.
#pragma once

#include "math-functions/cfunction/CFunctionImp.h"
#include "math-functions/cfunction/PerThreadState.h"

#include <vector>

namespace mivo { namespace math {

class CFixedElementFunction : public CFunctionImp {
public:
    // The calling thread's search positions for one function.
    struct ThreadLocalData {
        unsigned int current = 0;
        int initialized = 0;
        std::vector<unsigned int> levelIndex;
    };

    // kind 2 builds the Haar representation, any other the bars.
    explicit CFixedElementFunction(unsigned int kind) : m_nKind(kind) {}

    std::unique_ptr<CFunctionImp> Clone() const override;
    using CFunctionImp::Init;
    void Init(const std::vector<double>& xValues, const std::vector<double>& yValues, int& status) override;
    using CFunctionImp::operator();
    double operator()(double x, int mode) const override;
    int GetType() const override { return FIXED_ELEMENT_FUNCTION; }

    const std::vector<unsigned int>& GetLevelStart() const { return m_vLevelStart; }

private:
    void InitBars(const std::vector<double>& xValues, const std::vector<double>& yValues);
    void InitHaar(const std::vector<double>& xValues, const std::vector<double>& yValues);
    // The first element of [first, first + count) whose bar holds x, starting the look at hint.
    bool FindElement(double x, unsigned int first, unsigned int count, unsigned int& hint) const;

    unsigned int m_nKind;
    std::vector<unsigned int> m_vLevelStart;
    PerThreadStateId m_tssData;
};

}} // namespace mivo::math
