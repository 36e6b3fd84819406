// Strategy table, construction and the error contract of the function object: every
// standard error of building is turned into a plain CFunctionError with the same text.
#include "math-functions/cfunction/CFunction.h"

#include "diagnostics/ThrowHelpers.h"
#include "math-functions/cfunction/CFixedElementFunction.h"
#include "math-functions/cfunction/CSpec1dElementFunction.h"

#include <stdexcept>

namespace mivo { namespace math {

namespace {

// Maps a strategy number to one of two implementation classes plus an element kind, and wraps the
// result in an object that owns it. Construction and both Init forms create an empty
// implementation first and then feed it the data; evaluation and inversion are forwarded to it.
// Copies clone the implementation, so two function objects never share one. Standard exceptions
// from creating or feeding it reach the caller as CFunctionError.
std::unique_ptr<CFunctionImp> makeImplementation(unsigned int strategy) {
    switch (strategy) {
    case CFunction::PIECEWISE_CONST:
        return std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::SPEC1D_CONST);
    case CFunction::PIECEWISE_LINEAR:
        return std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::SPEC1D_LINEAR);
    case CFunction::CUBIC_SPLINE:
        return std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::SPEC1D_CUBIC_SPLINE);
    case CFunction::POLYNOM_X_ALL:
        return std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::SPEC1D_INT_POLYNOM_X_ALL);
    case CFunction::POLYNOM_X_COPY_EXT:
        return std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::SPEC1D_INT_POLYNOM_X_COPY_EXT);
    case CFunction::REAL_POLYNOM_X_DERIV_EXT:
        return std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::SPEC1D_REAL_POLYNOM_X_DERIV_EXT);
    case CFunction::FIXED_LINEAR:
        return std::make_unique<CFixedElementFunction>(CFuncBaseElem::LINEAR_1D);
    case CFunction::FIXED_HAAR:
        return std::make_unique<CFixedElementFunction>(CFuncBaseElem::HAAR_1D);
    case CFunction::POLYNOM_HPC_EXT:
        return std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::SPEC1D_INT_POLYNOM_HPC_EXT);
    case CFunction::AKIMA:
        return std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::SPEC1D_AKIMA);
    case CFunction::AKIMA_POS_CONSTRAINED:
        return std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::SPEC1D_AKIMA_POS_CONSTRAINED);
    default:
        MIVO_THROW(std::runtime_error("Unsupported CFunction strategy."));
    }
}

} // namespace

CFunction::CFunction(unsigned int strategy, const std::vector<double>& xValues, const std::vector<double>& yValues,
                     int& status)
    : m_nStrategy(strategy) {
    try {
        // The raw pointer is owned by m_pImp, which is released if Init throws out of this block.
        CFunctionImp* imp = GetStrategy();
        int implStatus = STATUS_OK;
        imp->Init(xValues, yValues, implStatus);
    } catch (const std::exception& e) {
        // An unknown strategy ends here too, since CFunctionError is itself a std::exception; the
        // caller's status is then 2101, not the 2100 that MakeStrategy sets on the object.
        status = STATUS_INIT_FAILED;
        // Plain by contract: the message travels, the location of the first error does not.
        throw CFunctionError(e.what());
    }
    status = STATUS_OK;
    m_nStatus = STATUS_OK;
}

CFunction::CFunction(const CFunction& other)
    : m_nStatus(other.m_nStatus), m_pImp(other.m_pImp ? other.m_pImp->Clone() : nullptr),
      m_nStrategy(other.m_nStrategy) {}

CFunction& CFunction::operator=(const CFunction& other) {
    if (this != &other) {
        // Cloning comes before any member changes, so if it throws, this object keeps its old
        // function, status and strategy.
        std::unique_ptr<CFunctionImp> copy = other.m_pImp ? other.m_pImp->Clone() : nullptr;
        m_pImp = std::move(copy);
        m_nStatus = other.m_nStatus;
        m_nStrategy = other.m_nStrategy;
    }
    return *this;
}

CFunction::~CFunction() = default;

std::unique_ptr<CFunctionImp> CFunction::MakeStrategy() {
    try {
        return makeImplementation(m_nStrategy);
    } catch (const std::exception& e) {
        // Reached for an unknown strategy number, but also for any other standard exception during
        // creation, such as a failed allocation.
        m_nStatus = STATUS_NO_STRATEGY;
        throw CFunctionError(e.what());
    }
}

CFunctionImp* CFunction::GetStrategy() {
    // Each call discards the current function and its data for an empty implementation; if
    // creation throws, the old one stays. The returned pointer remains owned by this object and is
    // valid only until the next replacement.
    m_pImp = MakeStrategy();
    return m_pImp.get();
}

// The new implementation is built and fed before the old one goes: a caller may pass
// vectors that the old implementation owns (its own coefficients, say).
template <class Build>
int CFunction::InitWith(unsigned int strategy, Build build) {
    // Must be set before MakeStrategy, which reads the number from the member.
    m_nStrategy = strategy;
    std::unique_ptr<CFunctionImp> fresh;
    try {
        fresh = MakeStrategy();
    } catch (const CFunctionError&) {
        // With no implementation for the new number, the old function is dropped as well, so it
        // cannot be evaluated under a strategy it does not belong to; evaluation then gives 0.0
        // and the status stays 2100.
        m_pImp.reset();
        throw;
    }
    try {
        // A local copy: what the implementation writes to it never reaches m_nStatus, and failure
        // is recognised by an exception alone.
        int implStatus = m_nStatus;
        build(*fresh, implStatus);
    } catch (const std::exception& e) {
        // The function is replaced all the same: the rejected data leave a new
        // implementation without elements, never the old function.
        m_pImp = std::move(fresh);
        throw CFunctionError(e.what());
    }
    m_pImp = std::move(fresh);
    m_nStatus = STATUS_OK;
    return STATUS_OK;
}

int CFunction::Init(unsigned int strategy, const std::vector<double>& xValues, const std::vector<double>& yValues) {
    // Capturing by reference is enough because InitWith runs the lambda before it returns and does
    // not store it.
    return InitWith(strategy, [&](CFunctionImp& imp, int& status) { imp.Init(xValues, yValues, status); });
}

int CFunction::Init(unsigned int strategy, const std::vector<double>& xValues, const std::vector<double>& yValues,
                    const std::vector<int>& params) {
    return InitWith(strategy,
                    [&](CFunctionImp& imp, int& status) { imp.Init(xValues, yValues, params, status); });
}

double CFunction::operator()(double x, int mode) const { return m_pImp ? (*m_pImp)(x, mode) : 0.0; }

double CFunction::Inverse(double y, double xMin, double xMax, bool& ok, double& residual) const {
    return Inverse(y, (xMin + xMax) * 0.5, xMin, xMax, ok, residual);
}

double CFunction::Inverse(double y, double xStart, double xMin, double xMax, bool& ok, double& residual) const {
    if (!m_pImp) {
        // A residual of 0.0 looks like a perfect hit, so callers have to test ok rather than the
        // residual.
        ok = false;
        residual = 0.0;
        return 0.0;
    }
    // The implementation reports success as an int, translated to the caller's bool below. When
    // the search fails, x is still returned, so it counts as a solution only if ok is true.
    int flag = 0;
    const double x = m_pImp->Inverse(y, xStart, xMin, xMax, flag, residual);
    ok = flag != 0;
    return x;
}

}} // namespace mivo::math
