// The output-dependent enabling of the main dialog's controls.
#include "ui/ControlEnabling.h"

#include "host/HostAccess.h"
#include "host/WorkState.h"
#include "projection/MeshOutputTail.h"
#include "projection/OutputFormulas.h"
#include "ui/ControlTable.h"
#include "ui/DialogPlatform.h"

namespace {

// Outputs that are views with a field of view.
constexpr int32_t kFovOutputs[] = {14, 15, 16, 18, 52, 56, 57, 58, 59, 60, 63, 64, 65,
                                   66, 67, 68, 73, 74, 82, 85, 88, 135, 136, 255, 297, 298};
// Outputs on which neither the field of view nor the tabs act. The conformal polygon solids
// have internal twin codes above 1000, which no output index reaches; their own indexes are here.
constexpr int32_t kNoFovNoTabsOutputs[] = {70,  71,  72,  175, 176, 256, 257, 258, 259, 260, 261,
                                           262, 289, 290, 291, 294, 295, 296};
constexpr int32_t kNetRangeFirst = 177;
constexpr int32_t kNetRangeLast = 198;
constexpr int32_t kFovOnlyOutput = 288;
constexpr int32_t kFovAndTabsOutput = 300;
constexpr int32_t kPlainOutputs[] = {159, 160, 172, 173};

constexpr int32_t kTabsGroup[] = {kIdTabsLabel, kIdTabsSlider, kIdTabsField};
constexpr int32_t kFovGroup[] = {kIdFovLabel, kIdFovSlider, kIdFovField};
constexpr int32_t kFacesGroup[] = {kIdFaces, kIdFacesLabel};
constexpr int32_t kBlendGroup[] = {kIdBlendList, kIdGlueLabel, kIdCycleBlend};
constexpr int32_t kAppliedOnTransfer[] = {kIdTabsSlider, kIdFovSlider, kIdTabsField, kIdFovField, kIdFacesExport, kIdFaces};
constexpr int32_t kRedrawnOnTransfer[] = {kIdTabsLabel, kIdTabsField, kIdFovLabel, kIdFovField, kIdFacesLabel};

template <size_t N>
bool Contains(const int32_t (&list)[N], int32_t value)
{
    for (int32_t item : list)
        if (item == value)
            return true;
    return false;
}

template <size_t N>
void SetGroup(const int32_t (&group)[N], bool enabled)
{
    for (int32_t id : group)
        SetControlEnableFlag(id, enabled);
}

// The blend modes do not act on floating-point documents, which are stored without blending.
bool BlendAppliesToImage()
{
    return !(gFilterRecord && HostIs32BitImage());
}

}  // namespace

OutputTraits OutputTraitsOf(int32_t outputIndex)
{
    OutputTraits traits{};
    // The solid kinds, their nets and the petal constructions are not built yet: no output has a
    // net, a sphericon, a traced solid or a petal base until they are.
    traits.usesSolid = OutputUsesSolid(outputIndex);
    traits.faceGrid = IsFaceGridOutput(outputIndex);
    return traits;
}

OutputControlFlags ComputeOutputControlFlags(int32_t o, const OutputTraits& traits)
{
    bool fov = Contains(kFovOutputs, o);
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
    if (traits.petalBase) {
        fov = false;
        tabs = false;
    }
    OutputControlFlags flags;
    flags.tabs = tabs;
    flags.fov = traits.faceGrid || fov;
    flags.facesExport = traits.usesNet;
    flags.faces = traits.usesSolid;
    flags.blend = true;
    return flags;
}

int32_t* ControlEnableFlags()
{
    WorkState* workState = gWorkState;
    return workState && workState->workBuffer ? workState->workBuffer->controlEnabled : nullptr;
}

bool IsControlEnabled(int32_t id)
{
    const int32_t* flags = ControlEnableFlags();
    if (!flags || id < 0 || id >= kEnableFlagCount)
        return true;
    return flags[id] != 0;
}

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
    if (flags && id >= 0 && id < kEnableFlagCount)
        flags[id] = enabled ? 1 : 0;
}

void SetOutputControlFlags(int32_t outputIndex)
{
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
    if (IsPushButtonControl(id) || IsCheckBoxControl(id) || id == kIdZoomIn || id == kIdZoomOut)
        DlgEnableItem(window, id, IsControlEnabled(id));
    else
        DlgRedrawControl(window, id);
}

void ApplyOutputControlEnabling(int32_t outputIndex, void* window)
{
    SetOutputControlFlags(outputIndex);
    for (int32_t id : kAppliedOnTransfer)
        ApplyControlEnabled(id, window);
    for (int32_t id : kRedrawnOnTransfer)
        DlgRedrawControl(window, id);
}

void ApplyAllControlEnabling(void* window)
{
    SetGroup(kBlendGroup, BlendAppliesToImage());
    for (int32_t id : kBlendGroup)
        ApplyControlEnabled(id, window);
}
