// PROJ as an independent reference for the projection tests: forward and inverse of one
// projection on the unit sphere, angles in radians.
#pragma once

#include <proj.h>

#include <string>

class ProjReference {
public:
    explicit ProjReference(const std::string& definition)
        : projection_(proj_create(PJ_DEFAULT_CTX, definition.c_str()))
    {
    }
    ~ProjReference() { proj_destroy(projection_); }
    ProjReference(const ProjReference&) = delete;
    ProjReference& operator=(const ProjReference&) = delete;

    bool Valid() const { return projection_ != nullptr; }

    // Longitude and latitude to the plane point.
    void Forward(double lambda, double phi, double* x, double* y) const
    {
        PJ_COORD out = proj_trans(projection_, PJ_FWD, proj_coord(lambda, phi, 0.0, 0.0));
        *x = out.xy.x;
        *y = out.xy.y;
    }

    // The plane point to longitude and latitude.
    void Inverse(double x, double y, double* lambda, double* phi) const
    {
        PJ_COORD out = proj_trans(projection_, PJ_INV, proj_coord(x, y, 0.0, 0.0));
        *lambda = out.lp.lam;
        *phi = out.lp.phi;
    }

private:
    PJ* projection_;
};
