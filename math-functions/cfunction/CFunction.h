// The function object of the numerical library: a real function of one real variable,
// chosen by a strategy number and built from x and y values, evaluated and inverted by the
// calibration models, concurrently from many threads on one shared object.
#pragma once

#include "math-functions/cfunction/CFunctionImp.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace mivo { namespace math {

// The plain error a function object raises when it cannot be built: it carries only the
// message of the first error.
class CFunctionError : public std::exception {
public:
    explicit CFunctionError(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

class CFunction {
public:
    enum Strategy {
        PIECEWISE_CONST = 1,
        PIECEWISE_LINEAR = 2,
        CUBIC_SPLINE = 3,
        POLYNOM_X_ALL = 4,
        POLYNOM_X_COPY_EXT = 5,
        REAL_POLYNOM_X_DERIV_EXT = 6,
        FIXED_LINEAR = 7,
        FIXED_HAAR = 8,
        POLYNOM_HPC_EXT = 9,
        AKIMA = 10,
        AKIMA_POS_CONSTRAINED = 11
    };
    enum Status { STATUS_OK = 1, STATUS_NO_STRATEGY = 2100, STATUS_INIT_FAILED = 2101 };

    CFunction() = default;
    // Builds and initialises; on failure sets status to 2101 and throws CFunctionError.
    CFunction(unsigned int strategy, const std::vector<double>& xValues, const std::vector<double>& yValues,
              int& status);
    CFunction(const CFunction& other);
    CFunction& operator=(const CFunction& other);
    virtual ~CFunction();

    // Replace the function; returns 1 or throws CFunctionError.
    int Init(unsigned int strategy, const std::vector<double>& xValues, const std::vector<double>& yValues);
    int Init(unsigned int strategy, const std::vector<double>& xValues, const std::vector<double>& yValues,
             const std::vector<int>& params);

    // Creates the implementation for the stored strategy and keeps it as the current one.
    CFunctionImp* GetStrategy();

    // 0.0 without a function.
    double operator()(double x, int mode) const;
    // Searches from the middle of the bracket.
    double Inverse(double y, double xMin, double xMax, bool& ok, double& residual) const;
    double Inverse(double y, double xStart, double xMin, double xMax, bool& ok, double& residual) const;

    int GetStatus() const { return m_nStatus; }
    unsigned int GetStrategyNumber() const { return m_nStrategy; }
    const CFunctionImp* GetImplementation() const { return m_pImp.get(); }

private:
    // A new implementation for the stored strategy, not yet kept; status 2100 and
    // CFunctionError when there is none.
    std::unique_ptr<CFunctionImp> MakeStrategy();
    template <class Build>
    int InitWith(unsigned int strategy, Build build);

    int m_nStatus = STATUS_OK;
    std::unique_ptr<CFunctionImp> m_pImp;
    unsigned int m_nStrategy = 0;
};

}} // namespace mivo::math
