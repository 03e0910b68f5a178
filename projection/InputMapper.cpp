// One switch over the input codes; each case runs its body from the family files, and the flip
// applies last, also after a miss.
#include "projection/InputMapper.h"

#include "projection/AzimuthalInputs.h"
#include "projection/FaceInputs.h"
#include "projection/ProjectionCodes.h"
#include "projection/SphereCoords.h"
#include "projection/WorldMapInputs.h"

// What a direction maps to before the input's body: region 2, no miss, no face image.
constexpr InputPoint kInputPointStart{0.0f, 0.0f, 0, 0, -1, 2, 0.0f};

// Writes region only when it returns true. The value comes from kInputPointStart, so it always
// equals the region that MapDirectionToInput starts every point with. Any other code, unknown ones
// included, returns false and leaves region untouched.
bool InputRegionOfEveryDirection(int32_t code, int32_t* region)
{
    // The inputs whose mappers neither miss nor name a region of their own.
    switch (code) {
    case kInputEquirectangular:
    case kInputMirrorBall:
    case kInputEllipsoid:
    case kInputMylar:
    case kInputEqualAreaCylinder:
        *region = kInputPointStart.region;
        return true;
    default:
        return false;
    }
}

// Every point starts as kInputPointStart, so a case body writes only the fields it decides. The
// search state is passed only to the soccer-ball body.
InputPoint MapDirectionToInput(int32_t code, const InputView& view, Vec3f d, FaceLookupState* search)
{
    InputPoint p = kInputPointStart;
    InputSample s{d, 0.0f, 0.0f};
    // The equirectangular coordinates are worked out once, before the switch and for every code,
    // so each body reads them from the sample instead of recomputing them.
    DirectionToEquirectF(d, &s.eu, &s.ev);

    switch (code) {
    case kInputEquirectangular:
        MapEquirectangularInput(s, &p);
        break;
    case kInputMirrorBall:
        MapMirrorBallInput(s, &p);
        break;
    case kInputPolar:
        MapPolarInput(s, &p);
        break;
    case kInputOrthographic:
        MapOrthographicInput(s, &p);
        break;
    case kInputCylindrical:
        MapCylindricalInput(s, view.aspect, &p);
        break;
    case kInputEllipsoid:
        // The ellipsoid and mylar codes share one body and differ only in the factor passed to it.
        MapEllipsoidInput(s, 1.1490611f, &p);
        break;
    case kInputMollweide:
        MapMollweideInput(s, view.mollweideTable, &p);
        break;
    case kInputCircular180:
        MapCircular180Input(s, &p);
        break;
    case kInputFullFrame180:
        MapFullFrame180Input(s, view.aspect, &p);
        break;
    case kInputOneCubeFace:
        MapOneCubeFaceInput(s, &p);
        break;
    case kInputTilingCubeFace:
        MapTilingCubeFaceInput(s, &p);
        break;
    case kInputGores12:
        // The gore codes share one body. The first argument is the gore count (12 or 6), and the
        // flag is true only for the radial twelve-gore code.
        MapGoresInput(12.0f, false, s, &p);
        break;
    case kInputHalfEqui:
        MapHalfEquiInput(s, &p);
        break;
    case kInputNicolosi:
        MapNicolosiInput(s, &p);
        break;
    case kInputStereographic:
        MapStereographicInput(s, &p);
        break;
    case kInputQuarterEqui:
        MapQuarterEquiInput(s, &p);
        break;
    case kInputRobinson:
        MapRobinsonInput(s, &p);
        break;
    case kInputMylar:
        MapEllipsoidInput(s, 1.55f, &p);
        break;
    case kInputGores12Radial:
        MapGoresInput(12.0f, true, s, &p);
        break;
    case kInputMercator:
        MapMercatorInput(s, view.aspect, &p);
        break;
    case kInputLagrange:
        MapLagrangeInput(s, &p);
        break;
    case kInputWinkelTripel:
        MapWinkelTripelInput(s, view.aspect, &p);
        break;
    case kInputHammer:
        MapHammerInput(s, &p);
        break;
    case kInputEqualAreaCylinder:
        MapEqualAreaCylinderInput(s, &p);
        break;
    case kInputGores6:
        MapGoresInput(6.0f, false, s, &p);
        break;
    case kInputZenithAndNadir:
        MapZenithAndNadirInput(s, &p);
        break;
    case kInputHorizontalCross:
        // The same body serves both cross layouts; the flag is true only for the vertical one.
        MapCubeCrossInput(false, s, &p);
        break;
    case kInputVerticalCross:
        MapCubeCrossInput(true, s, &p);
        break;
    case kInputSoccer:
        MapSoccerInput(s, view.solid, search, &p);
        break;
    case kInputOrteliusOval:
        MapOrteliusInput(s, &p);
        break;
    case kInputSpinner360:
        // The flag is true only for the guess-width spinner; both codes also pass the source
        // aspect.
        MapSpinnerInput(false, view.aspect, s, &p);
        break;
    case kInputSpinnerGuessWidth:
        MapSpinnerInput(true, view.aspect, s, &p);
        break;
    // An unknown code keeps the start point: u and v of 0, no miss, region 2.
    default:
        break;
    }
    // The flip runs after whichever body ran, a miss included. A missed u of -1 becomes 2, which
    // is still outside 0..1, and a hit at u 0.25 becomes 0.75.
    if (view.flip != 0)
        p.u = 1.0f - p.u;
    return p;
}
