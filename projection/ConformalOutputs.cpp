// The conformal outputs hand the plane point to a conformal map of the square or to the petal
// construction, and only adjust what comes back.
#include "projection/ConformalOutputs.h"

#include <cmath>

#include "projection/ConformalSquare.h"
#include "projection/PetalMaps.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionContext.h"
#include "projection/SphereMaps.h"
#include "projection/ViewRotation.h"

namespace {

// The quincunx's relatives on two, three, five and six points, each centred in its window.
constexpr QuincuncialStar kTrecunx{0.5, 2, 1.5707963267948966, 0.5, {0.0, 0.0}};
constexpr QuincuncialStar kQuadracunx{0.75, 3, 0.5235987755, 0.727802037845706,
                                      {0.0, -0.21398305084745764}};
constexpr QuincuncialStar kSexacunx{1.25, 5, -0.3141592653, 0.7955812101910829, {0.0, -0.101}};
constexpr QuincuncialStar kSeptecunx{1.5, 6, 0.5235987755, 0.7911392405063291, {0.0, 0.0}};

constexpr double kChevronOffsetY = -0.35355339059327373;

void MapStar(const QuincuncialStar& star, const ProjectionContext* ctx, OutputSample* s)
{
    MapQuincuncialStar(s->centredX, s->centredY, &s->miss, &s->d, ctx->lookupGridImage, star);
}

// The maps that give a double direction, narrowed for the tail.
void MapAdams(int32_t variant, const ProjectionContext* ctx, OutputSample* s)
{
    Vec3 d{0.0, 0.0, 1.0};
    MapAdamsSquare(s->centredX, s->centredY, &s->miss, &d, ctx->lookupGridImage, variant,
                   nullptr);
    s->d = Vec3fFromVec3(d);
}

// Two Guyou rectangles side by side, each showing a hemisphere: the left one faces +x, the
// right one -x.
void MapDoubleGuyou(const ProjectionContext* ctx, OutputSample* s)
{
    const double x = s->centredX;
    const bool left = x < 0.0;
    MapGuyouRectangle(left ? x + 1.0 : x - 1.0, s->centredY, &s->miss, &s->d,
                      ctx->lookupGridImage, nullptr);
    SpherePowerMapF(&s->d, 2.0, &s->miss);
    const Vec3f d = s->d;
    s->d = left ? Vec3f{d.z, d.y, -d.x} : Vec3f{-d.z, d.y, d.x};
}

// The square fish: Adams's square at half size gives a point of the unit disc, drawn as a
// mirror ball (square fish 1) or as the front hemisphere seen from afar (square fish 2).
void MapSquareFish(int32_t code, const ProjectionContext* ctx, OutputSample* s, PixelCell* cell)
{
    Vec3 unused{0.0, 0.0, 1.0};
    Complex disc{0.0, 0.0};
    MapAdamsSquare(s->centredX * 0.5, s->centredY * 0.5, &s->miss, &unused,
                   ctx->lookupGridImage, 2, &disc);
    if (s->miss)
        return;
    if (code == kOutputSquareFish1) {
        const float a = float(disc.re);
        const float b = float(disc.im);
        const float z = (1.0f - a * a - b * b) * 2.0f - 1.0f;
        if (z < -1.0f) {
            s->miss = 1;
            return;
        }
        const float r = std::sqrt((z + 1.0f) * 2.0f);
        s->d = Vec3f{-r * a, -r * b, z};
        return;
    }
    const float a = -float(disc.re);
    const float b = -float(disc.im);
    const float rest = 1.0f - a * a - b * b;
    if (rest < 0.0f) {
        s->miss = 1;
        return;
    }
    s->d = Vec3f{a, b, std::sqrt(rest)};
    cell->normal = s->d;
    s->miss = 0;
}

void MapPetalOutput(const ProjectionContext* ctx, OutputSample* s, FaceLookupState* search)
{
    Complex p;
    ViewportToPlane(s->x, s->y, &p, ctx->viewport);
    MapPetalPointF(p, &s->miss, &s->d, ctx->lookupGridImage, ctx->petal, ctx->solid, search);
}

// The maltas: a clover's picture of which only the half-sphere lune is kept, spread over the
// whole sphere.
void MapMaltaOutput(const ProjectionContext* ctx, OutputSample* s, FaceLookupState* search)
{
    Complex p;
    ViewportToPlane(s->x, s->y, &p, ctx->viewport);
    Vec3 d{0.0, 0.0, 1.0};
    MapPetalPoint(p, &s->miss, &d, ctx->lookupGridImage, ctx->petal, ctx->solid, search);
    SpherePowerMap(&d, 0.5, &s->miss, 0.0);
    s->d = Vec3fFromVec3(d);
}

}  // namespace

void MapConformalOutput(int32_t outputCode, const ProjectionContext* ctx, OutputSample* sample,
                        PixelCell* cell, FaceLookupState* search)
{
    TiledImage* grid = ctx->lookupGridImage;
    const double x = sample->centredX;
    const double y = sample->centredY;
    switch (outputCode) {
    case kOutputPeirceQuincunx:
        MapConformalSquare(x, y, &sample->miss, &sample->d, grid, 1.0, 0.0);
        break;
    case kOutputTrecunx:
        MapStar(kTrecunx, ctx, sample);
        break;
    case kOutputQuadracunx:
        MapStar(kQuadracunx, ctx, sample);
        break;
    case kOutputSexacunx:
        MapStar(kSexacunx, ctx, sample);
        break;
    case kOutputSeptecunx:
        MapStar(kSeptecunx, ctx, sample);
        break;
    case kOutputChevron:
        MapChevron(x, y, &sample->miss, &sample->d, grid, ComplexMake(0.0, kChevronOffsetY));
        break;
    case kOutputEqualSquarea:
        EqualSquareaMap(x, y, &sample->miss, &sample->d, grid);
        break;
    case kOutputAdams1:
        MapAdams(1, ctx, sample);
        break;
    case kOutputAdams2:
        MapAdams(2, ctx, sample);
        break;
    case kOutputGuyou:
        MapGuyouRectangle(x, y, &sample->miss, &sample->d, grid, nullptr);
        break;
    case kOutputDoubleGuyou:
        MapDoubleGuyou(ctx, sample);
        break;
    case kOutputWideRect: {
        Vec3 d{0.0, 0.0, 1.0};
        MapWideRect(x, y, &sample->miss, &d, grid);
        sample->d = Vec3fFromVec3(d);
        break;
    }
    case kOutputEllipse: {
        Vec3 d{0.0, 0.0, 1.0};
        MapEllipse(x, y, &sample->miss, &d, grid);
        sample->d = Vec3fFromVec3(d);
        break;
    }
    case kOutputSquareFish1:
    case kOutputSquareFish2:
        MapSquareFish(outputCode, ctx, sample, cell);
        break;
    case kOutputSprocket6:
    case kOutput2Clover:
    case kOutput3Clover:
    case kOutput4Clover:
    case kOutput5Clover:
    case kOutput6Clover:
    case kOutputCalyx3:
    case kOutputCalyx4:
    case kOutputCalyx5:
    case kOutputCalyx6:
    case kOutput3Incurvate:
    case kOutput4Incurvate:
    case kOutputSprocket4:
    case kOutputSprocket5:
    case kOutput3Floret:
    case kOutput4Floret:
    case kOutput5Floret:
    case kOutput6Floret:
        MapPetalOutput(ctx, sample, search);
        break;
    case kOutput3Malta:
    case kOutput4Malta:
    case kOutput5Malta:
    case kOutput6Malta:
        MapMaltaOutput(ctx, sample, search);
        break;
    default:
        sample->miss = 1;
        break;
    }
}
