// Building (bars, Haar levels) and the level search of the fixed-element functions. Where
// neighbouring bars overlap (the bar tolerance, shared end points) the first of them holds
// x, so a value never depends on what the thread evaluated before.
#include "math-functions/cfunction/CFixedElementFunction.h"

#include "diagnostics/ThrowHelpers.h"
#include "math-functions/cfunction/CFixed1dElems.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mivo { namespace math {

namespace {
// Builds the points, bars, elements and coefficients of a function and evaluates it by searching
// for the bar that holds x. Bars and elements are appended in pairs, so one index serves both, and
// a bar must exist before its element is used, since the element reads it through the container.
// The level starts divide that common index range into levels. Evaluation finds one element per
// level, beginning at the position the calling thread found last, and adds up the values.
struct FixedSearchTag {};
} // namespace

std::unique_ptr<CFunctionImp> CFixedElementFunction::Clone() const {
    auto copy = std::make_unique<CFixedElementFunction>(m_nKind);
    copy->CopyContentsFrom(*this);
    // The level starts belong to this class, so they are copied separately; the copy keeps the
    // thread state id from its own construction, not the one of the source.
    copy->m_vLevelStart = m_vLevelStart;
    return copy;
}

void CFixedElementFunction::Init(const std::vector<double>& xValues, const std::vector<double>& yValues, int&) {
    // Everything is cleared before the input is checked, so rejected data leave a function without
    // elements, which evaluates to 0.0.
    m_vPoints.clear();
    m_vGeomElems.clear();
    m_vFuncElems.clear();
    m_vCoefficients.clear();
    m_vLevelStart.clear();
    m_nLevels = 0;
    // Positions remembered for the old contents hold one entry per old level; with more levels
    // after a rebuild they would be indexed past their end, hence a new id.
    m_tssData = PerThreadStateId();
    if (m_nKind == CFuncBaseElem::HAAR_1D)
        InitHaar(xValues, yValues);
    else
        InitBars(xValues, yValues);
}

void CFixedElementFunction::InitBars(const std::vector<double>& xValues, const std::vector<double>& yValues) {
    const std::size_t n = xValues.size();
    if (yValues.size() < n)
        MIVO_THROW(std::invalid_argument("not initialized correctly, yValues.size() < xValues.size()"));
    m_nLevels = 1;
    m_vLevelStart = {0};
    for (std::size_t i = 0; i < n; ++i)
        m_vPoints.push_back(std::make_unique<CGeomPoint1d>(xValues[i]));
    m_vCoefficients.assign(yValues.begin(), yValues.begin() + n);
    // n points give n - 1 bars, so four points give 0-1, 1-2 and 2-3, and fewer than two points
    // give none. Neighbouring linear pieces share the coefficient at their common point, which
    // keeps the function continuous; a constant piece takes the left one.
    for (unsigned int i = 1; i < n; ++i) {
        m_vGeomElems.push_back(std::make_unique<CBar1dElem>(i - 1, i));
        const auto geom = static_cast<unsigned int>(m_vGeomElems.size() - 1);
        if (m_nKind == CFuncBaseElem::CONST_1D)
            m_vFuncElems.push_back(std::make_unique<CConst1dElem>(geom, i - 1));
        else
            m_vFuncElems.push_back(std::make_unique<CLinear1dElem>(geom, i - 1, i));
    }
}

void CFixedElementFunction::InitHaar(const std::vector<double>& xValues, const std::vector<double>& yValues) {
    const std::size_t n = xValues.size();
    if (n < 2)
        MIVO_THROW(std::invalid_argument("not initialized correctly, Haar representation needs two points"));
    if (yValues.size() < n)
        MIVO_THROW(std::invalid_argument("not initialized correctly, yValues.size() < xValues.size()"));

    // Finds the smallest L with 2^L + 1 >= n: n = 5 gives 2 and n = 6 gives 3. From n = 3 on, n -
    // 1.5 lies strictly between powers of two, so rounding in the logarithm cannot tip the
    // truncation.
    const double levelsReal = std::log(static_cast<double>(n) - 1.5) / std::log(2.0) + 1;
    const auto levels = static_cast<unsigned int>(levelsReal > 0 ? levelsReal : 0);
    // The extra 0.5 guards the truncation against a power that comes out slightly low.
    const auto m = static_cast<std::size_t>(std::pow(2.0, levels) + 1.5);
    std::vector<double> X(xValues.begin(), xValues.begin() + n);
    std::vector<double> Y(yValues.begin(), yValues.begin() + n);
    X.resize(m);
    Y.resize(m);
    // Mirror the data about the last point up to 2^L + 1 points.
    for (std::size_t c = n; c < m; ++c) {
        // For n = 4 and m = 5, entry 4 mirrors entry 2: x values 0, 1, 2, 3 are followed by 4,
        // with the y value of point 2.
        X[c] = 2 * xValues[n - 1] - xValues[2 * n - c - 2];
        Y[c] = yValues[2 * n - c - 2];
    }
    for (double v : X)
        m_vPoints.push_back(std::make_unique<CGeomPoint1d>(v));

    m_nLevels = 0;
    unsigned int k = 0;
    // The bar width halves from the whole range to one interval: m = 5 gives widths 4, 2, 1 with
    // 1, 2 and 4 elements, and level starts 0, 1, 3.
    for (std::size_t s = m - 1; s >= 1; s /= 2) {
        m_vLevelStart.push_back(static_cast<unsigned int>(m_vFuncElems.size()));
        ++m_nLevels;
        for (std::size_t j = 0; j + s < m; j += s) {
            const auto start = static_cast<unsigned int>(j);
            const auto end = static_cast<unsigned int>(j + s);
            if (s > 1)
                m_vGeomElems.push_back(std::make_unique<CBar1dElem>(start, end, static_cast<unsigned int>(j + s / 2)));
            else
                m_vGeomElems.push_back(std::make_unique<CBar1dElem>(start, end));
            const auto geom = static_cast<unsigned int>(m_vGeomElems.size() - 1);
            auto haar = std::make_unique<CHaar1dElem>(geom, k);
            double coefficient = 0;
            // Projects the linear interpolant onto the wavelet, each sample standing for half an
            // interval. The quarter points avoid the sign change, even on a one-interval bar where
            // it lies at the centre. For two points with y = 1 and 3 the samples are 1.5 and 2.5,
            // so the coefficient is 0.5 * (1.5 - 2.5) = -0.5.
            for (std::size_t i = j; i < j + s; ++i) {
                const double x14 = X[i] + 0.25 * (X[i + 1] - X[i]);
                const double y14 = Y[i] + 0.25 * (Y[i + 1] - Y[i]);
                const double x34 = X[i] + 0.75 * (X[i + 1] - X[i]);
                const double y34 = Y[i] + 0.75 * (Y[i + 1] - Y[i]);
                coefficient += 0.5 * (y14 * haar->GetBasisValues(*this, x14, 1)[0] +
                                      y34 * haar->GetBasisValues(*this, x34, 1)[0]);
            }
            m_vFuncElems.push_back(std::move(haar));
            m_vCoefficients.push_back(coefficient);
            ++k;
        }
        if (s == 1)
            break;
    }

    // The constant forms a last level of its own with a single element; evaluation relies on this
    // when it takes first + 1 as the end of that level.
    m_vLevelStart.push_back(static_cast<unsigned int>(m_vFuncElems.size()));
    ++m_nLevels;
    m_vGeomElems.push_back(std::make_unique<CBar1dElem>(0, static_cast<unsigned int>(m - 1)));
    auto constant = std::make_unique<CConst1dElem>(static_cast<unsigned int>(m_vGeomElems.size() - 1), k);
    const double unit = constant->GetBasisValues(*this)[0];
    double coefficient = 0;
    // With y = 1, 3, 5 the trapezoids sum to 6, stored as 6 / sqrt(2); Value divides by sqrt(2)
    // again and returns the mean, 3.
    for (std::size_t i = 0; i + 1 < m; ++i)
        coefficient += (Y[i] + Y[i + 1]) * 0.5 * unit;
    m_vFuncElems.push_back(std::move(constant));
    m_vCoefficients.push_back(coefficient);
}

bool CFixedElementFunction::FindElement(double x, unsigned int first, unsigned int count, unsigned int& hint) const {
    // Without this test, last would wrap around for an empty range starting at 0.
    if (count == 0)
        return false;
    const unsigned int last = first + count - 1;
    unsigned int i = hint;
    bool hit = false;
    if (i >= first && i <= last) {
        if (IsInElement(i, x))
            hit = true;
        else if (i < last && IsInElement(i + 1, x)) {
            ++i;
            hit = true;
        }
    }
    if (hit) {
        // Steps back over overlapping bars to the first one, as the full scan would. At the point
        // shared by bars 1 and 2, a hint of 2 still ends at 1.
        while (i > first && IsInElement(i - 1, x))
            --i;
    } else {
        for (i = first; i <= last && !hit; ++i)
            hit = IsInElement(i, x);
        if (!hit)
            return false;
        // The loop increments i once more after the hit.
        --i;
    }
    hint = i;
    return true;
}

double CFixedElementFunction::operator()(double x, int mode) const {
    const auto elements = static_cast<unsigned int>(std::min(m_vFuncElems.size(), m_vGeomElems.size()));
    if (elements == 0 || m_nLevels <= 0)
        return 0.0;
    bool fresh = false;
    ThreadLocalData& data = perThreadSlot<FixedSearchTag, ThreadLocalData, 16>(m_tssData, fresh);
    if (fresh) {
        data.current = 0;
        data.initialized = 0;
    }
    if (!data.initialized) {
        // The starting hint of each level is its own first element.
        data.levelIndex.assign(m_vLevelStart.begin(), m_vLevelStart.end());
        data.initialized = 1;
    }

    if (m_nLevels == 1) {
        if (data.current >= elements)
            data.current = 0;
        if (!FindElement(x, 0, elements, data.current))
            return 0.0;
        return m_vFuncElems[data.current]->Value(*this, x, mode);
    }

    double sum = 0;
    for (int level = m_nLevels - 1; level >= 0; --level) {
        const unsigned int first = m_vLevelStart[level];
        const unsigned int end = level + 1 < m_nLevels ? m_vLevelStart[level + 1] : first + 1;
        // Skipping here also keeps the unsigned subtraction below from wrapping.
        if (first >= elements)
            continue;
        const unsigned int count = std::min(end, elements) - first;
        if (FindElement(x, first, count, data.levelIndex[level]))
            sum += m_vFuncElems[data.levelIndex[level]]->Value(*this, x, mode);
    }
    return sum;
}

}} // namespace mivo::math
