// The output-dependent enabling of the main dialog's controls.
#include "ui/ControlEnabling.h"

#include "host/HostAccess.h"
#include "host/WorkState.h"
#include "projection/MeshOutputTail.h"
#include "projection/OutputFormulas.h"
#include "projection/PetalParams.h"
#include "projection/ProjectionCodes.h"
#include "solids/SolidKinds.h"
#include "ui/ControlTable.h"
#include "ui/DialogPlatform.h"

namespace {

// Outputs that are views with a field of view.
constexpr int32_t kFovOutputs[] = {
    kOutputRectilinear, kOutputHyperbolic, kOutputStereographic, kOutputWetch, kOutputSwoop, kOutputOculus,
    kOutputTriptych, kOutputTetraptych, kOutputAnnulus, kOutputShiftLens, kOutputUmbrella, kOutputTetraTile,
    kOutputHyperdouble, kOutputHypertriple, kOutputMercatorCross, kOutputMercatorStar, kOutputTunableEllipsoid,
    kOutputTunableEgg, kOutputSemistereo, kOutputSquoculus, kOutputUnFish, kOutputStereoTwice,
    kOutputStereoThrice, kOutputPanini, kOutputAboveAndBelow, kOutputUpAndDown,
};
// Outputs on which neither the field of view nor the tabs act. The conformal polygon solids
// among them have internal twin codes, which no output index reaches.
constexpr int32_t kNoFovNoTabsOutputs[] = {
    kOutputRind1, kOutputRind2, kOutputRind3, kOutputDevtet, kOutputConictet, kOutputYangTet,
    kOutputYangOct, kOutputTribox, kOutputSquareboxA, kOutputSquareboxB, kOutputSquircleboxA,
    kOutputSquircleboxB, kOutputYangCube, kOutputYangDodecahedron, kOutputYangIcosahedron, kOutputPentbox,
    kOutputSquirclecube, kOutputYangTetWide,
};
// The run of net outputs that keep their tabs.
constexpr int32_t kNetRangeFirst = kOutputGeodesic4I2;
// Both run ends are inclusive, and the test in ComputeOutputControlFlags compares raw output
// codes, so any output whose code lies numerically between these two counts as a net output, with
// the field of view off and tabs on unless a later step clears them.
constexpr int32_t kNetRangeLast = kOutputGeodesic20I5;
// These two single outputs, and the kPlainOutputs list below, are checked after the sphericon and
// traced step, so their settings win over the lists above; only the petal-base step that follows
// can still clear them.
constexpr int32_t kFovOnlyOutput = kOutputFoldingSphere;
constexpr int32_t kFovAndTabsOutput = kOutputDiscSphere;
constexpr int32_t kPlainOutputs[] = {kOutputTwoCylinders, kOutputThreeCylinders, kOutputHorizontalCross,
                                     kOutputVerticalCross};

// Each group shares one flag, so a label, its slider and its number field are never enabled
// differently from one another.
constexpr int32_t kTabsGroup[] = {kIdTabsLabel, kIdTabsSlider, kIdTabsField};
constexpr int32_t kFovGroup[] = {kIdFovLabel, kIdFovSlider, kIdFovField};
constexpr int32_t kFacesGroup[] = {kIdFaces, kIdFacesLabel};
constexpr int32_t kBlendGroup[] = {kIdBlendList, kIdGlueLabel, kIdCycleBlend};
// Of these ids only kIdFaces, a check box, reaches the platform enable call in
// ApplyControlEnabled; the sliders, number fields and the faces-export icon button are redrawn
// there instead.
constexpr int32_t kAppliedOnTransfer[] = {kIdTabsSlider, kIdFovSlider, kIdTabsField, kIdFovField, kIdFacesExport, kIdFaces};
constexpr int32_t kRedrawnOnTransfer[] = {kIdTabsLabel, kIdTabsField, kIdFovLabel, kIdFovField, kIdFacesLabel};

// A plain linear scan, which is enough for these short constant lists.
template <size_t N>
bool Contains(const int32_t (&list)[N], int32_t value)
{
    for (int32_t item : list)
        if (item == value)
            return true;
    return false;
}

// Writes the enable flags only; no window is touched, so a caller must still redraw or enable the
// controls.
template <size_t N>
void SetGroup(const int32_t (&group)[N], bool enabled)
{
    for (int32_t id : group)
        SetControlEnableFlag(id, enabled);
}

// The blend modes do not act on floating-point documents, which are stored without blending.
bool BlendAppliesToImage()
{
    // With no gFilterRecord the blend controls count as applying; they are turned off only when a
    // filter record exists and the host reports a 32-bit image.
    return !(gFilterRecord && HostIs32BitImage());
}

}  // namespace

// Gathers every projection query ComputeOutputControlFlags needs, so that function works from the
// traits alone and can be fed hand-built traits.
OutputTraits OutputTraitsOf(int32_t outputIndex)
{
    OutputTraits traits{};
    traits.usesNet = OutputUsesNet(outputIndex);
    traits.usesSolid = OutputUsesSolid(outputIndex);
    traits.sphericon = IsSphericonOutput(outputIndex);
    traits.traced = IsTracedOutput(outputIndex);
    traits.tracedVariant = IsTracedVariantOutput(outputIndex);
    traits.petalBase = HasPetalBaseProjection(outputIndex);
    traits.faceGrid = IsFaceGridOutput(outputIndex);
    return traits;
}

// The steps run in a fixed order of precedence, each later one overriding the earlier: the
// field-of-view list and usesNet seed the flags, then the excluded list or the net run, then
// sphericon and traced kinds, then the single outputs and plain list, then petal bases, and
// finally faceGrid forces the field of view on. For kOutputDiscSphere with no sphericon, traced or
// petal trait, both flags end true even when usesNet is false.
OutputControlFlags ComputeOutputControlFlags(int32_t o, const OutputTraits& traits)
{
    bool fov = Contains(kFovOutputs, o);
    // Tabs start from usesNet, so every net output gets tabs unless a later step clears them.
    bool tabs = traits.usesNet;
    if (Contains(kNoFovNoTabsOutputs, o)) {
        fov = false;
        tabs = false;
    } else if (o >= kNetRangeFirst && o <= kNetRangeLast) {
        fov = false;
        tabs = true;
    }
    if (traits.sphericon || traits.traced || traits.tracedVariant) {
        fov = false;
        tabs = false;
    }
    if (o == kFovOnlyOutput) {
        fov = true;
        tabs = false;
    } else if (o == kFovAndTabsOutput) {
        fov = true;
        tabs = true;
    } else if (Contains(kPlainOutputs, o)) {
        fov = false;
        tabs = false;
    }
    // The petal-base step runs last among the overrides, so it clears even the two single outputs
    // set just above.
    if (traits.petalBase) {
        fov = false;
        tabs = false;
    }
    OutputControlFlags flags;
    flags.tabs = tabs;
    // faceGrid is ORed in after every override, so a face-grid output shows the field of view even
    // when a step above cleared it.
    flags.fov = traits.faceGrid || fov;
    // facesExport and faces follow the traits directly and ignore the field-of-view and tab
    // overrides; blend is always true here, and its image dependency is applied in
    // SetOutputControlFlags.
    flags.facesExport = traits.usesNet;
    flags.faces = traits.usesSolid;
    flags.blend = true;
    return flags;
}

// The flags live in the run's work buffer, so there are none while gWorkState or its workBuffer is
// missing.
int32_t* ControlEnableFlags()
{
    WorkState* workState = gWorkState;
    return workState && workState->workBuffer ? workState->workBuffer->controlEnabled : nullptr;
}

bool IsControlEnabled(int32_t id)
{
    const int32_t* flags = ControlEnableFlags();
    // With no buffer, or for an id outside 0 to 200, a control counts as enabled, so controls
    // remain usable before the run's buffers exist.
    if (!flags || id < 0 || id >= kEnableFlagCount)
        return true;
    return flags[id] != 0;
}

// Sets all 201 flags to enabled; with no work state or buffer it does nothing.
void ResetControlEnableFlags(WorkState* workState)
{
    if (!workState || !workState->workBuffer)
        return;
    for (int32_t id = 0; id < kEnableFlagCount; ++id)
        workState->workBuffer->controlEnabled[id] = 1;
}

void SetControlEnableFlag(int32_t id, bool enabled)
{
    int32_t* flags = ControlEnableFlags();
    // Without a buffer, or for an id out of range, the write is dropped silently.
    if (flags && id >= 0 && id < kEnableFlagCount)
        flags[id] = enabled ? 1 : 0;
}

void SetOutputControlFlags(int32_t outputIndex)
{
    // Only the flags change here; ApplyOutputControlEnabling is what carries them to the windows.
    const OutputControlFlags flags = ComputeOutputControlFlags(outputIndex, OutputTraitsOf(outputIndex));
    SetGroup(kTabsGroup, flags.tabs);
    SetGroup(kFovGroup, flags.fov);
    SetControlEnableFlag(kIdFacesExport, flags.facesExport);
    SetGroup(kFacesGroup, flags.faces);
    SetGroup(kBlendGroup, flags.blend && BlendAppliesToImage());
}

void ApplyControlEnabled(int32_t id, void* window)
{
    if (!window)
        return;
    // Only push buttons, check boxes and the two zoom buttons get the platform's enable call;
    // every other control is just redrawn, so the flag reaches it only through whatever draws it.
    // A null window does nothing.
    if (IsPushButtonControl(id) || IsCheckBoxControl(id) || id == kIdZoomIn || id == kIdZoomOut)
        DlgEnableItem(window, id, IsControlEnabled(id));
    else
        DlgRedrawControl(window, id);
}

void ApplyOutputControlEnabling(int32_t outputIndex, void* window)
{
    // The flags must be written before the loops, because ApplyControlEnabled reads them back
    // through IsControlEnabled.
    SetOutputControlFlags(outputIndex);
    for (int32_t id : kAppliedOnTransfer)
        ApplyControlEnabled(id, window);
    for (int32_t id : kRedrawnOnTransfer)
        DlgRedrawControl(window, id);
}

void ApplyAllControlEnabling(void* window)
{
    // Touches only the blend group and ignores the output, setting it from the image type alone.
    SetGroup(kBlendGroup, BlendAppliesToImage());
    for (int32_t id : kBlendGroup)
        ApplyControlEnabled(id, window);
}
