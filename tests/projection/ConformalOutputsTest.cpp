// The conformal and petal outputs point by point through the output mapper: four of them
// against PROJ, and every conformal one for the Cauchy-Riemann equations, for directions that
// agree across its petal borders and fold lines, and for covering the sphere exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

#include "MapperTestSupport.h"
#include "ProjReference.h"
#include "projection/ConformalOutputs.h"
#include "projection/ConformalSquare.h"
#include "projection/PetalMaps.h"
#include "projection/ProjectionCodes.h"
#include "projection/SphereMaps.h"

namespace {

using Point = std::complex<double>;

// Every conformal output; the equal squarea and the square fish are not conformal.
const int32_t kConformalCodes[] = {
    kOutputAdams1,
    kOutputAdams2,
    kOutputTrecunx,
    kOutputQuadracunx,
    kOutputPeirceQuincunx,
    kOutputSexacunx,
    kOutputSeptecunx,
    kOutputGuyou,
    kOutputDoubleGuyou,
    kOutputWideRect,
    kOutputEllipse,
    kOutputChevron,
    kOutputSprocket6,
    kOutput2Clover,
    kOutput3Clover,
    kOutput4Clover,
    kOutput5Clover,
    kOutput6Clover,
    kOutput3Malta,
    kOutput4Malta,
    kOutput5Malta,
    kOutput6Malta,
    kOutputCalyx3,
    kOutputCalyx4,
    kOutputCalyx5,
    kOutputCalyx6,
    kOutput3Incurvate,
    kOutput4Incurvate,
    kOutputSprocket4,
    kOutputSprocket5,
    kOutput3Floret,
    kOutput4Floret,
    kOutput5Floret,
    kOutput6Floret,
};

struct Hit {
    bool hit;
    Vec3 d;  // unit
};

// A context for the code whose window is the code's own widened by `margin` of its size on
// every side, with the output's aspect that of the window, so that the whole figure and some
// space around it are drawn.
std::unique_ptr<MapperFixtureContext> WideFigure(int32_t code, double margin)
{
    Viewport window;
    OutputWindowFields fields{};
    PetalWindow petal;
    const bool hasPetal = PetalWindowOf(code, &petal);
    SetOutputWindow(code, 0, &window, 1.0f, &fields, 0, 90.0f, hasPetal ? &petal : nullptr);
    const double w = window.xmax - window.xmin;
    const double h = window.ymax - window.ymin;
    auto fixture = std::make_unique<MapperFixtureContext>(code, 1, float(h / w));
    ViewportInit(&fixture->ctx.viewport, double(fixture->ctx.aspect), window.xmin - margin * w,
                 window.ymin - margin * h, window.xmax + margin * w, window.ymax + margin * h);
    return fixture;
}

Hit MapAt(MapperFixtureContext& f, double x, double y)
{
    const PixelCell cell = f.Map(float(x), float(y));
    Hit h{cell.status != kCellNoDirection, Vec3FromVec3f(cell.direction)};
    if (h.hit)
        h.d = Vec3Normalized(h.d);
    return h;
}

// ---- PROJ ----------------------------------------------------------------------------------

// Least squares q = a p + b, or a conj(p) + b when mirrored; the largest residual in p's units.
double FitSimilarity(const std::vector<Point>& p, const std::vector<Point>& q, bool mirror)
{
    const size_t n = p.size();
    Point mp = 0.0, mq = 0.0;
    for (size_t i = 0; i < n; ++i) {
        mp += mirror ? std::conj(p[i]) : p[i];
        mq += q[i];
    }
    mp /= double(n);
    mq /= double(n);
    Point num = 0.0;
    double den = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const Point pp = (mirror ? std::conj(p[i]) : p[i]) - mp;
        num += std::conj(pp) * (q[i] - mq);
        den += std::norm(pp);
    }
    const Point a = num / den;
    double worst = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const Point pp = (mirror ? std::conj(p[i]) : p[i]) - mp;
        worst = std::max(worst, std::abs(a * pp + mq - q[i]) / std::abs(a));
    }
    return worst;
}

struct ProjCase {
    const char* name;
    int32_t code;
    const char* definition;
    // The output's sample (unit coordinates, direction) as a point of PROJ's figure and its
    // longitude and latitude; false to leave the sample out.
    std::function<bool(double x, double y, Vec3 d, Point* p, double* lon, double* lat)> aspect;
};

double Latitude(double s)
{
    return std::asin(std::clamp(s, -1.0, 1.0));
}

TEST(ConformalOutputs, AgreeWithProjUpToASimilarity)
{
    // Adams 1 has its poles at the square's corners, as PROJ's World in a Square II; Adams 2
    // has them at the midpoints of two sides, as PROJ's World in a Square I. Both centre the
    // view axis at longitude 0 on the equator, with y the polar axis.
    auto adams = [](double x, double y, Vec3 d, Point* p, double* lon, double* lat) {
        *p = Point(x, y);
        *lon = std::atan2(d.x, d.z);
        *lat = Latitude(d.y);
        return true;
    };
    // PROJ's Guyou draws the hemisphere of longitudes -90 to 90 in a square; the output's two
    // squares are the hemispheres about +x and -x, and the right one is turned half a turn
    // about the pole and moved onto the left one.
    auto guyou = [](double x, double y, Vec3 d, Point* p, double* lon, double* lat) {
        if (std::fabs(x - 0.5) < 0.02)
            return false;
        if (x > 0.5) {
            x -= 0.5;
            d.x = -d.x;
            d.z = -d.z;
        }
        *p = Point(x, y * 0.5);
        // The hemisphere's rim may come out a hair beyond it from the grid.
        *lon = std::clamp(std::atan2(-d.z, d.x), -M_PI / 2.0, M_PI / 2.0);
        *lat = Latitude(d.y);
        return true;
    };
    // The quincunx's centre is PROJ's north pole; the corners of its inner square lie at the
    // longitudes 45 + k 90 degrees.
    auto peirce = [](double x, double y, Vec3 d, Point* p, double* lon, double* lat) {
        *p = Point(x, y);
        *lon = std::remainder(std::atan2(d.x, d.y) + 0.75 * M_PI, 2.0 * M_PI);
        *lat = Latitude(d.z);
        return true;
    };
    const ProjCase cases[] = {
        {"Adams 1", kOutputAdams1, "+proj=adams_ws2 +R=1", adams},
        {"Adams 2", kOutputAdams2, "+proj=adams_ws1 +R=1", adams},
        {"Guyou", kOutputGuyou, "+proj=guyou +R=1", guyou},
        {"Peirce quincunx", kOutputPeirceQuincunx, "+proj=peirce_q +R=1", peirce},
    };
    for (const ProjCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProjReference proj(c.definition);
        ASSERT_TRUE(proj.Valid());
        MapperFixtureContext f(c.code, 1, c.code == kOutputGuyou ? 0.5f : 1.0f);
        std::vector<Point> ours, theirs;
        const int n = 60;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const double x = 0.03 + 0.94 * (i + 0.5) / n;
                const double y = 0.03 + 0.94 * (j + 0.5) / n;
                const Hit h = MapAt(f, x, y);
                ASSERT_TRUE(h.hit) << x << ", " << y;
                Point p;
                double lon = 0.0, lat = 0.0;
                if (!c.aspect(x, y, h.d, &p, &lon, &lat))
                    continue;
                double px = 0.0, py = 0.0;
                proj.Forward(lon, lat, &px, &py);
                ASSERT_TRUE(std::isfinite(px) && std::isfinite(py)) << x << ", " << y;
                ours.push_back(p);
                theirs.push_back(Point(px, py));
            }
        const double residual = std::min(FitSimilarity(ours, theirs, false),
                                         FitSimilarity(ours, theirs, true));
        // Residuals in unit coordinates, that is in widths of the map.
        EXPECT_LT(residual, 1e-3);
    }
}

// ---- Cauchy-Riemann -------------------------------------------------------------------------

struct JacobianCase {
    int32_t code;
    double step;        // of the central differences, in unit coordinates
    double smoothness;  // second differences over first beyond which a point is not interior
    double median;      // of the relative departure from a scaled rotation
    double p98;
    double worst;
};

// The departure of the Jacobian at (x, y) from a scaled rotation (orientation +1) or
// reflection (-1), relative to its size; false when the stencil leaves the figure or is not
// resolved there (near a singular point or a petal's tip).
bool JacobianError(MapperFixtureContext& f, double x, double y, const JacobianCase& c,
                   double* error, int* orientation)
{
    const double h = c.step;
    const double ha = h / double(f.ctx.aspect);
    const double stencil[5][2] = {{x, y}, {x + h, y}, {x - h, y}, {x, y + ha}, {x, y - ha}};
    // Near a flower's centre two petals come close, with the sliver between them off the
    // figure: a stencil across it is not interior.
    if (f.ctx.petal.baseKind != kPetalBaseNone) {
        int32_t petal[5];
        for (int k = 0; k < 5; ++k) {
            Complex p;
            ViewportToPlane(float(stencil[k][0]), float(stencil[k][1]), &p, f.ctx.viewport);
            petal[k] = PetalSectorIndex(p, f.ctx.petal);
        }
        for (int k = 1; k < 5; ++k)
            if (petal[k] != petal[0])
                return false;
    }
    const Hit centre = MapAt(f, x, y);
    Hit s[4];
    for (int k = 0; k < 4; ++k)
        s[k] = MapAt(f, stencil[k + 1][0], stencil[k + 1][1]);
    if (!(centre.hit && s[0].hit && s[1].hit && s[2].hit && s[3].hit))
        return false;
    const Vec3 n = centre.d;
    const Vec3 e1 =
        Vec3Normalized(Vec3Cross(n, std::fabs(n.y) < 0.9 ? Vec3Make(0, 1, 0) : Vec3Make(1, 0, 0)));
    const Vec3 e2 = Vec3Cross(n, e1);
    const Vec3 dx = Vec3Sub(s[0].d, s[1].d);
    const Vec3 dy = Vec3Sub(s[2].d, s[3].d);
    const double ux = Vec3Dot(dx, e1), vx = Vec3Dot(dx, e2);
    const double uy = Vec3Dot(dy, e1), vy = Vec3Dot(dy, e2);
    const double size = std::sqrt(ux * ux + uy * uy + vx * vx + vy * vy);
    const Vec3 sx = Vec3Sub(Vec3Add(s[0].d, s[1].d), Vec3Scale(2.0, centre.d));
    const Vec3 sy = Vec3Sub(Vec3Add(s[2].d, s[3].d), Vec3Scale(2.0, centre.d));
    if (Vec3Length(sx) > c.smoothness * size || Vec3Length(sy) > c.smoothness * size)
        return false;
    const double direct = std::hypot(ux - vy, uy + vx);
    const double mirrored = std::hypot(ux + vy, uy - vx);
    *orientation = direct < mirrored ? 1 : -1;
    *error = std::min(direct, mirrored) / size;
    return true;
}

TEST(ConformalOutputs, JacobianIsAScaledRotation)
{
    std::vector<JacobianCase> cases;
    // The clovers, maltas and calyces are closed forms: at every interior point.
    for (int32_t code : {kOutput2Clover, kOutput3Clover, kOutput4Clover, kOutput5Clover,
                         kOutput6Clover, kOutput3Malta, kOutput4Malta, kOutput5Malta, kOutput6Malta,
                         kOutputCalyx3, kOutputCalyx4, kOutputCalyx5, kOutputCalyx6})
        cases.push_back({code, 2.5e-4, 0.01, 1e-3, 1e-3, 1e-3});
    // The others read the conformal square or the cube warp from a 50 by 50 grid, bilinearly:
    // their Jacobian is constant on each triangle of a grid cell and jumps by about a percent
    // between cells, so the differences span two cells and the bounds are what the grid
    // resolves; the worst points lie by the singular points of the maps (the corners of the
    // square, the foci of the ellipse, a flower's centre).
    for (int32_t code : {kOutputAdams1, kOutputAdams2, kOutputTrecunx, kOutputQuadracunx,
                         kOutputPeirceQuincunx, kOutputSexacunx, kOutputSeptecunx, kOutputGuyou,
                         kOutputWideRect, kOutputEllipse, kOutputChevron, kOutput3Incurvate,
                         kOutput4Incurvate, kOutput3Floret, kOutput4Floret, kOutput5Floret,
                         kOutput6Floret, kOutputSprocket6, kOutputSprocket4, kOutputSprocket5})
        cases.push_back({code, 1e-2, 0.05, 2e-3, 1e-2, 6e-2});
    // The double Guyou's window is four squares wide.
    cases.push_back({kOutputDoubleGuyou, 2.5e-3, 0.05, 2e-3, 1e-2, 6e-2});
    for (const JacobianCase& c : cases) {
        SCOPED_TRACE(c.code);
        auto f = WideFigure(c.code, 0.05);
        int total = 0, forward = 0;
        std::vector<double> errors;
        for (int j = 0; j < 40; ++j)
            for (int i = 0; i < 40; ++i) {
                double error = 0.0;
                int orientation = 0;
                ++total;
                if (!JacobianError(*f, (i + 0.31) / 40.0, (j + 0.29) / 40.0, c, &error,
                                   &orientation))
                    continue;
                forward += orientation > 0 ? 1 : 0;
                errors.push_back(error);
            }
        const int tested = int(errors.size());
        ASSERT_GT(tested, total / 5);
        std::sort(errors.begin(), errors.end());
        EXPECT_LT(errors[errors.size() / 2], c.median);
        EXPECT_LT(errors[errors.size() * 98 / 100], c.p98);
        EXPECT_LT(errors.back(), c.worst);
        // A conformal map keeps one orientation everywhere.
        EXPECT_TRUE(forward == 0 || forward == tested) << forward << " of " << tested;
    }
}

// ---- Continuity ---------------------------------------------------------------------------

// The output sampled on a grid of n by n points over its widened window.
std::vector<Hit> SampleGrid(MapperFixtureContext& f, int n, bool corners)
{
    const int m = corners ? n + 1 : n;
    std::vector<Hit> grid(size_t(m) * m);
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i) {
            const double x = corners ? double(i) / n : (i + 0.5) / n;
            const double y = corners ? double(j) / n : (j + 0.5) / n;
            grid[size_t(j) * m + i] = MapAt(f, x, y);
        }
    return grid;
}

TEST(ConformalOutputs, DirectionsAgreeAcrossPetalBordersAndFolds)
{
    // Along every row and column, four neighbouring samples that all map: the middle step may
    // not jump while the steps beside it stay short. Power maps at a flower's centre stretch a
    // step by at most 1 / (3^a - 1) for an exponent a >= 1/4, well inside the factor 8.
    const int n = 240;
    for (int32_t code : kConformalCodes) {
        SCOPED_TRACE(code);
        auto f = WideFigure(code, 0.05);
        const std::vector<Hit> grid = SampleGrid(*f, n, false);
        // Every petal meets the others at the flower's centre, its singular point, which the
        // centre test below checks on its own.
        auto byCentre = [&f](int i, int j) {
            Complex p;
            ViewportToPlane(float((i + 0.5) / n), float((j + 0.5) / n), &p, f->ctx.viewport);
            return f->ctx.petal.baseKind != kPetalBaseNone && ComplexAbs(p) < 0.01;
        };
        int checked = 0, tears = 0;
        for (int across = 0; across < 2; ++across)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i + 3 < n; ++i) {
                    const Hit* q[4];
                    for (int t = 0; t < 4; ++t)
                        q[t] = across ? &grid[size_t(i + t) * n + j] : &grid[size_t(j) * n + i + t];
                    if (!(q[0]->hit && q[1]->hit && q[2]->hit && q[3]->hit))
                        continue;
                    if (across ? byCentre(j, i + 1) || byCentre(j, i + 2)
                               : byCentre(i + 1, j) || byCentre(i + 2, j))
                        continue;
                    ++checked;
                    const double a = Vec3Distance(q[0]->d, q[1]->d);
                    const double b = Vec3Distance(q[1]->d, q[2]->d);
                    const double c = Vec3Distance(q[2]->d, q[3]->d);
                    if (b > std::max(8.0 * std::max(a, c), 0.05)) {
                        ADD_FAILURE() << "jump of " << b << " between " << a << " and " << c
                                      << " after " << i << ", " << j
                                      << (across ? " down" : " across");
                        if (++tears > 3)
                            break;
                    }
                }
        EXPECT_GT(checked, n * n / 4);
    }
}

TEST(ConformalOutputs, PetalsMeetAtTheFlowersCentre)
{
    // Points round the centre, one or two in each petal, all come close to one direction: the
    // pole that each petal's lune shares. The ellipse of the florets reaches that pole only to
    // the single precision of the conformal square's grid, and the squeeze into a lune of
    // 2 pi / n takes the n-th root of that offset: within a pixel of the centre the florets'
    // petals stop a few degrees short of one another.
    struct Case {
        int32_t code;
        double spread;
    };
    std::vector<Case> cases;
    for (int32_t code : {kOutputSprocket6, kOutput2Clover, kOutput3Clover, kOutput4Clover,
                         kOutput5Clover, kOutput6Clover, kOutputCalyx3, kOutputCalyx4,
                         kOutputCalyx5, kOutputCalyx6, kOutput3Incurvate, kOutput4Incurvate,
                         kOutputSprocket4, kOutputSprocket5})
        cases.push_back({code, 2e-3});
    for (int32_t code : {kOutput3Floret, kOutput4Floret, kOutput5Floret, kOutput6Floret})
        cases.push_back({code, 0.15});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        MapperFixtureContext f(c.code, 1, 1.0f);
        std::vector<Vec3> around;
        const int count = 4 * f.ctx.petal.petalCount;
        for (int k = 0; k < count; ++k) {
            const double a = 2.0 * M_PI * (k + 0.5) / count;
            Vec3 d{0.0, 0.0, 1.0};
            uint8_t miss = 0;
            MapPetalPoint(Complex{1e-6 * std::cos(a), 1e-6 * std::sin(a)}, &miss, &d,
                          f.ctx.lookupGridImage, f.ctx.petal, nullptr, &f.lookups.outputSearch);
            if (!miss)
                around.push_back(Vec3Normalized(d));
        }
        ASSERT_GE(int(around.size()), f.ctx.petal.petalCount);
        for (const Vec3& d : around)
            EXPECT_LT(Vec3Distance(d, around[0]), c.spread);
    }
}

// ---- Coverage -----------------------------------------------------------------------------

double Triple(Vec3 a, Vec3 b, Vec3 c)
{
    return Vec3Dot(a, Vec3Cross(b, c));
}

bool InSphericalTriangle(Vec3 r, Vec3 a, Vec3 b, Vec3 c)
{
    if (Vec3Dot(r, a) <= 0.0)
        return false;
    const double s = Triple(a, b, c);
    const double s1 = Triple(r, b, c), s2 = Triple(a, r, c), s3 = Triple(a, b, r);
    return s > 0.0 ? s1 >= 0.0 && s2 >= 0.0 && s3 >= 0.0 : s1 <= 0.0 && s2 <= 0.0 && s3 <= 0.0;
}

// The cells of a sampled output as small spherical quadrilaterals, filed by the longitude and
// latitude of their corners so that a direction is tested against the few cells near it.
class CellIndex {
public:
    CellIndex(const std::vector<Hit>& corners, int n) : corners_(corners), n_(n), buckets_(kB * kB)
    {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const Hit* c[4];
                if (!Cell(i, j, c))
                    continue;
                // A cell across a tear would span a long way: none of these outputs has one,
                // and the continuity test says so.
                if (std::max(Vec3Distance(c[0]->d, c[2]->d), Vec3Distance(c[1]->d, c[3]->d)) > 0.2)
                    continue;
                int u0 = kB, u1 = -1, v0 = kB, v1 = -1;
                for (const Hit* h : c) {
                    int u = 0, v = 0;
                    Bucket(h->d, &u, &v);
                    u0 = std::min(u0, u), u1 = std::max(u1, u);
                    v0 = std::min(v0, v), v1 = std::max(v1, v);
                }
                if (u1 - u0 > kB / 2 || v0 <= 1 || v1 >= kB - 2) {
                    u0 = 0;
                    u1 = kB - 1;
                }
                for (int v = std::max(0, v0 - 1); v <= std::min(kB - 1, v1 + 1); ++v)
                    for (int u = u0; u <= u1; ++u)
                        buckets_[size_t(v) * kB + u].push_back(j * n + i);
            }
    }

    // How many cells hold the direction.
    int Count(Vec3 r) const
    {
        int u = 0, v = 0;
        Bucket(r, &u, &v);
        int found = 0;
        for (int id : buckets_[size_t(v) * kB + u]) {
            const Hit* c[4];
            Cell(id % n_, id / n_, c);
            if (InSphericalTriangle(r, c[0]->d, c[1]->d, c[2]->d) ||
                InSphericalTriangle(r, c[0]->d, c[2]->d, c[3]->d))
                ++found;
        }
        return found;
    }

private:
    static constexpr int kB = 36;

    bool Cell(int i, int j, const Hit** c) const
    {
        const int m = n_ + 1;
        c[0] = &corners_[size_t(j) * m + i];
        c[1] = &corners_[size_t(j) * m + i + 1];
        c[2] = &corners_[size_t(j + 1) * m + i + 1];
        c[3] = &corners_[size_t(j + 1) * m + i];
        return c[0]->hit && c[1]->hit && c[2]->hit && c[3]->hit;
    }

    static void Bucket(Vec3 d, int* u, int* v)
    {
        const double lon = std::atan2(d.x, d.z);
        const double lat = Latitude(d.y);
        *u = std::min(kB - 1, int((lon + M_PI) / (2.0 * M_PI) * kB));
        *v = std::min(kB - 1, int((lat + M_PI / 2.0) / M_PI * kB));
    }

    const std::vector<Hit>& corners_;
    int n_;
    std::vector<std::vector<int>> buckets_;
};

TEST(ConformalOutputs, CoverTheSphereOnce)
{
    // Random directions each lie in exactly one cell of the sampled output. A direction in no
    // cell may only lie by the image of the outline, where cells reach off the figure: its
    // nearest sample is then within two samples of a point off the figure.
    const int n = 300;
    const int m = n + 1;
    for (int32_t code : kConformalCodes) {
        SCOPED_TRACE(code);
        auto f = WideFigure(code, 0.05);
        const std::vector<Hit> corners = SampleGrid(*f, n, true);
        const CellIndex cells(corners, n);
        std::vector<uint8_t> nearOutline(corners.size(), 0);
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i)
                for (int dj = -2; dj <= 2; ++dj)
                    for (int di = -2; di <= 2; ++di) {
                        const int a = i + di, b = j + dj;
                        if (a < 0 || b < 0 || a >= m || b >= m || !corners[size_t(b) * m + a].hit)
                            nearOutline[size_t(j) * m + i] = 1;
                    }
        uint32_t seed = 12345u + uint32_t(code);
        auto uniform = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / 16777216.0;
        };
        int once = 0;
        for (int t = 0; t < 1000; ++t) {
            const double z = 2.0 * uniform() - 1.0, a = 2.0 * M_PI * uniform();
            const double s = std::sqrt(1.0 - z * z);
            const Vec3 r = Vec3Make(s * std::cos(a), z, s * std::sin(a));
            const int found = cells.Count(r);
            ASSERT_LE(found, 1) << "found twice: " << r.x << ", " << r.y << ", " << r.z;
            if (found == 1) {
                ++once;
                continue;
            }
            size_t nearest = 0;
            double best = -2.0;
            for (size_t k = 0; k < corners.size(); ++k)
                if (corners[k].hit && Vec3Dot(corners[k].d, r) > best) {
                    best = Vec3Dot(corners[k].d, r);
                    nearest = k;
                }
            EXPECT_TRUE(nearOutline[nearest]) << "missing: " << r.x << ", " << r.y << ", " << r.z;
        }
        EXPECT_GT(once, 800);
    }
}

// ---- Single outputs ------------------------------------------------------------------------

TEST(ConformalOutputs, DoubleGuyouTakesTheRightSquareOnTheMidline)
{
    // At X = 0 the right square's left edge, (X - 1) = -1, is used: the right half's hemisphere
    // about -x, whose edge midpoint faces -z.
    MapperFixtureContext f(kOutputDoubleGuyou, 1, 0.25f);
    OutputSample s;
    s.x = 0.5f;
    s.y = 0.5f;
    s.centredX = 0.0;
    s.centredY = 0.0;
    s.d = Vec3f{0.0f, 0.0f, 0.0f};
    s.miss = 0;
    s.forcedStatus = -1;
    PixelCell cell;
    std::memset(&cell, 0, sizeof cell);
    Vec3f guyou;
    uint8_t miss = 0;
    MapGuyouRectangle(-1.0, 0.0, &miss, &guyou, f.ctx.lookupGridImage, nullptr);
    SpherePowerMapF(&guyou, 2.0, &miss);
    MapConformalOutput(kOutputDoubleGuyou, &f.ctx, &s, &cell, &f.lookups.outputSearch);
    ASSERT_EQ(s.miss, 0);
    EXPECT_FLOAT_EQ(s.d.x, -guyou.z);
    EXPECT_FLOAT_EQ(s.d.y, guyou.y);
    EXPECT_FLOAT_EQ(s.d.z, guyou.x);
}

TEST(ConformalOutputs, PetalPointsLeaveTheContextAsItWas)
{
    // The mapper holds the context as shared and constant; the thorn quadrant word stays in
    // the piece's own lookup state, at the -1 that every point starts with.
    for (int32_t code : {kOutputSprocket6, kOutput3Clover, kOutput4Malta, kOutput5Floret}) {
        SCOPED_TRACE(code);
        MapperFixtureContext f(code, 1, 1.0f);
        auto before = std::make_unique<ProjectionContext>();
        std::memcpy(before.get(), &f.ctx, sizeof(ProjectionContext));
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) {
                f.Map((i + 0.5f) / 8.0f, (j + 0.5f) / 8.0f);
                EXPECT_EQ(f.lookups.outputSearch.thornQuadrant, -1);
            }
        EXPECT_EQ(std::memcmp(before.get(), &f.ctx, sizeof(ProjectionContext)), 0);
    }
}

TEST(ConformalOutputs, SquareFishKeepTheSquaresMissAndSetTheNormal)
{
    for (int32_t code : {kOutputSquareFish1, kOutputSquareFish2}) {
        SCOPED_TRACE(code);
        MapperFixtureContext f(code, 1, 1.0f);
        // Beyond the square's corner the conformal map misses; the disc test never runs.
        PixelCell off = f.Map(-0.01f, 0.5f);
        EXPECT_EQ(off.status, kCellNoDirection);
        int hits = 0;
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 20; ++i) {
                const PixelCell cell = f.Map((i + 0.5f) / 20.0f, (j + 0.5f) / 20.0f);
                if (cell.status == kCellNoDirection)
                    continue;
                ++hits;
                const Vec3f n = cell.normal;
                const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                if (code == kOutputSquareFish2) {
                    // The front hemisphere's point is its own normal.
                    EXPECT_NEAR(length, 1.0f, 1e-5f);
                    EXPECT_GE(n.z, 0.0f);
                } else {
                    EXPECT_FLOAT_EQ(n.z, 1.0f);
                }
            }
        EXPECT_EQ(hits, 400);
    }
}

}  // namespace
