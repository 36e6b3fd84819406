// Points and geometric elements of the function containers: the x positions a function
// is built on and the supports (bars, the whole-range span) its function elements live on.
// Elements refer to points by index; coordinates are always read through the container.
#pragma once

#include <memory>
#include <vector>

namespace mivo { namespace math {

class CFunctionImp;

class CGeomBasePoint {
public:
    explicit CGeomBasePoint(int dim) : m_nDim(dim) {}
    CGeomBasePoint(const CGeomBasePoint&) = default;
    virtual ~CGeomBasePoint() = default;
    virtual CGeomBasePoint& operator=(const CGeomBasePoint& other);
    virtual std::unique_ptr<CGeomBasePoint> Clone() const = 0;
    virtual double GetX() const = 0;
    int GetDim() const { return m_nDim; }

protected:
    int m_nDim;
};

class CGeomPoint1d : public CGeomBasePoint {
public:
    explicit CGeomPoint1d(double x) : CGeomBasePoint(1), m_dX(x) {}
    CGeomPoint1d(const CGeomPoint1d&) = default;
    CGeomPoint1d& operator=(const CGeomBasePoint& other) override;
    std::unique_ptr<CGeomBasePoint> Clone() const override;
    double GetX() const override { return m_dX; }

private:
    double m_dX;
};

class CGeomBaseElem {
public:
    enum Type { BAR_1D = 1, SPEC_1D = 2 };
    CGeomBaseElem() = default;
    CGeomBaseElem(const CGeomBaseElem&) = default;
    virtual ~CGeomBaseElem() = default;
    virtual std::unique_ptr<CGeomBaseElem> Clone() const = 0;
    virtual bool Contains(const CFunctionImp& container, double x) const = 0;
    virtual double Length(const CFunctionImp& container) const = 0;
    virtual double IndexSpan() const = 0;
    virtual unsigned int GetVertex(unsigned int i) const = 0;
    virtual unsigned int GetVertexCount() const = 0;
    virtual int GetType() const = 0;
    virtual CGeomBaseElem& operator=(const CGeomBaseElem& other);
};

// A bar between two points, optionally with a middle point (the Haar wavelets split there).
class CBar1dElem : public CGeomBaseElem {
public:
    CBar1dElem(unsigned int start, unsigned int end);
    CBar1dElem(unsigned int start, unsigned int end, unsigned int middle);
    CBar1dElem(const CBar1dElem&) = default;
    std::unique_ptr<CGeomBaseElem> Clone() const override;
    bool Contains(const CFunctionImp& container, double x) const override;
    double Length(const CFunctionImp& container) const override;
    double IndexSpan() const override;
    unsigned int GetVertex(unsigned int i) const override;
    unsigned int GetVertexCount() const override { return 2; }
    int GetType() const override { return BAR_1D; }
    CBar1dElem& operator=(const CGeomBaseElem& other) override;

private:
    std::vector<unsigned int> m_vVertex;
};

// The span of points 0 and 1 of its container: the whole range of a spectrum element function.
class CSpec1dElem : public CGeomBaseElem {
public:
    CSpec1dElem() = default;
    CSpec1dElem(const CSpec1dElem&) = default;
    std::unique_ptr<CGeomBaseElem> Clone() const override;
    bool Contains(const CFunctionImp& container, double x) const override;
    double Length(const CFunctionImp& container) const override;
    double IndexSpan() const override { return 1.0; }
    unsigned int GetVertex(unsigned int i) const override { return i < 2 ? i : 0; }
    unsigned int GetVertexCount() const override { return 2; }
    int GetType() const override { return SPEC_1D; }
    CSpec1dElem& operator=(const CGeomBaseElem& other) override;
};

}} // namespace mivo::math
