// The Windows module's dialogs under test: opened by the stand-in host, driven by control id
// from this thread. Usage: tarvola-dialog-test --module PATH --image PPM --workdir DIR SCENARIO.
// Prints one FAIL line per failed check and "ok SCENARIO" at the end; the exit code is the
// number of failures (capped).
#include <cmath>
#include <cstdlib>
#include <map>

#include "DialogUiDriver.h"
#include "ui/ControlTable.h"
#include "ui/PopupLists.h"

namespace {

std::string gModulePath;
std::string gImagePath;

HostDocument LoadImage()
{
    HostDocument doc;
    std::string error;
    if (!HostImageRead(gImagePath, &doc, &error))
        Fail("cannot read %s: %s", gImagePath.c_str(), error.c_str());
    return doc;
}

DescriptorItem FloatKey(const char (&key)[5], double value)
{
    return DescriptorItemFloat(MakeFourCC(key[0], key[1], key[2], key[3]), value);
}

// Every item sits at its table rectangle: its window's top-left corner at the rectangle's, its
// client area the rectangle's size (a drop-down list's closed height is the system's own).
void CheckLayout(HWND dialog)
{
    RECT client;
    GetClientRect(dialog, &client);
    UI_CHECK(client.right == kClientWidth && client.bottom == kClientHeight, "client area %ldx%ld", client.right,
             client.bottom);
    int checked = 0;
    for (int id = 1; id < kControlIdCount; ++id) {
        if (GetControlKind(id) == kKindNone && id != kIdPreview && id != kIdZoomPercent)
            continue;
        HWND item = GetDlgItem(dialog, id);
        if (!item) {
            Fail("control %d has no window", id);
            continue;
        }
        const ControlRect want = GetControlRect(id);
        const RECT got = ItemRectInClient(dialog, id);
        RECT itemClient;
        GetClientRect(item, &itemClient);
        UI_CHECK(got.left == want.left && got.top == want.top, "control %d at %ld,%ld, table %d,%d", id, got.left,
                 got.top, want.left, want.top);
        UI_CHECK(itemClient.right == want.right - want.left, "control %d is %ld wide, table %d", id,
                 itemClient.right, want.right - want.left);
        if (!IsPopupListControl(id))
            UI_CHECK(itemClient.bottom == want.bottom - want.top, "control %d is %ld high, table %d", id,
                     itemClient.bottom, want.bottom - want.top);
        ++checked;
    }
    for (int slot = 0; slot < kMemoryDotSlots; ++slot) {
        const RECT r = ItemRectInClient(dialog, MemoryDotControlId(slot));
        UI_CHECK(r.right - r.left == 12 && r.bottom - r.top == 12, "memory dot %d is %ldx%ld", slot,
                 r.right - r.left, r.bottom - r.top);
    }
    Note("%d controls at their table rectangles", checked);
    // Icon buttons show their icon and no caption.
    for (int id = 1; id < kControlIdCount; ++id) {
        if (!IsIconButtonControl(id))
            continue;
        UI_CHECK(ItemText(dialog, id).empty(), "icon button %d keeps its caption \"%s\"", id, ItemText(dialog, id).c_str());
        UI_CHECK(SendMessageA(GetDlgItem(dialog, id), BM_GETIMAGE, IMAGE_ICON, 0) != 0, "icon button %d has no icon",
                 id);
    }
}

void CheckPopupLists(HWND dialog)
{
    const std::pair<int, int> lists[] = {{kIdBlendList, 62}, {kIdInputList, 32}, {kIdOutputList, 300},
                                         {kIdGridList, 7}, {kIdQualityList, 3}};
    int items = 0;
    for (const auto& [id, count] : lists) {
        HWND list = GetDlgItem(dialog, id);
        const LRESULT n = SendMessageA(list, CB_GETCOUNT, 0, 0);
        UI_CHECK(n == count, "list %d holds %ld items, not %d", id, long(n), count);
        for (int i = 0; i < n && i < count; ++i) {
            char text[256] = "";
            SendMessageA(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            UI_CHECK(std::strcmp(text, GetPopupItemText(id, i + 1)) == 0, "list %d item %d reads \"%s\"", id, i, text);
        }
        items += int(n);
    }
    UI_CHECK(items == 404, "the lists hold %d items", items);
}

// A disabled slider is a flat grey track without knob; an enabled one shows its bitmap track.
bool SliderLooksEnabled(HWND dialog, int id)
{
    const RECT r = ItemRectInClient(dialog, id);
    return DialogPixel(dialog, r.left + 20, r.top + 5) != RGB(0xDE, 0xDE, 0xDE);
}

void CheckEnabling(HWND dialog)
{
    struct Case {
        int output;
        bool fov, tabs;
    };
    const Case cases[] = {{14, true, false}, {1, false, false}, {300, true, true}, {180, false, true}};
    for (const Case& c : cases) {
        ChooseListItem(dialog, kIdOutputList, c.output - 1);
        UI_CHECK(SliderLooksEnabled(dialog, kIdFovSlider) == c.fov, "output %d: field-of-view slider %s", c.output,
                 c.fov ? "greyed" : "not greyed");
        UI_CHECK(SliderLooksEnabled(dialog, kIdTabsSlider) == c.tabs, "output %d: tabs slider %s", c.output,
                 c.tabs ? "greyed" : "not greyed");
    }
    ChooseListItem(dialog, kIdOutputList, 0);
}

void CheckPaintingLeaksNothing(HWND dialog)
{
    // Every painter runs on every repaint; a small update region keeps the screen's share of the
    // work (copying whole pictures to the display) out of the loop.
    const RECT corner{0, 0, 4, 4};
    for (int i = 0; i < 5; ++i)
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const DWORD start = GetTickCount();
    const int headroomBefore = GdiHeadroom();
    const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    for (int i = 0; i < 1000; ++i)
        RedrawWindow(dialog, &corner, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const int headroomAfter = GdiHeadroom();
    const DWORD gdiAfter = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD userAfter = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    UI_CHECK(headroomAfter >= headroomBefore, "1,000 repaints left %d GDI objects behind",
             headroomBefore - headroomAfter);
    UI_CHECK(gdiAfter <= gdiBefore && userAfter <= userBefore, "GetGuiResources: GDI %lu -> %lu, USER %lu -> %lu",
             gdiBefore, gdiAfter, userBefore, userAfter);
    Note("GDI headroom %d before and %d after 1,000 repaints (%lu ms); GetGuiResources %lu and %lu", headroomBefore,
         headroomAfter, GetTickCount() - start, gdiBefore, gdiAfter);
}

// The dialog laid out and filled: rectangles, lists, enabling, painting, and the float settings
// that survive opening the dialog and pressing OK.
void ScenarioLayout()
{
    const double latitude = 12.3456789, longitude = -179.99999, spin = 0.1, fov = 97.123456;
    DialogRun run(gModulePath, LoadImage(),
                  {DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), kSettingsVersion), FloatKey("0034", latitude), FloatKey("0035", longitude), FloatKey("0036", spin),
                   FloatKey("0037", fov)});
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    CheckLayout(dialog);
    CheckPopupLists(dialog);
    Screenshot("dialog-opened");
    CheckEnabling(dialog);
    CheckPaintingLeaksNothing(dialog);
    Click(dialog, kIdOk);
    const OSErr result = run.Finish();
    UI_CHECK(result == 0, "the run ended with %d", result);
    SettingsRecord s;
    UI_CHECK(run.Settings(&s), "no settings");
    UI_CHECK(s.latitude == float(latitude), "latitude %.9g", s.latitude);
    UI_CHECK(s.longitude == float(longitude), "longitude %.9g", s.longitude);
    UI_CHECK(s.spin == float(spin), "spin %.9g", s.spin);
    UI_CHECK(s.fov == float(fov), "field of view %.9g", s.fov);
    UI_CHECK(s.latitudeInt == 12 && s.longitudeInt == -179 && s.spinInt == 0, "whole degrees %d %d %d",
             s.latitudeInt, s.longitudeInt, s.spinInt);
}

// Typed numbers reach the settings clamped to the slider's range, and the whole degrees follow.
void ScenarioTyping()
{
    DialogRun run(gModulePath, LoadImage());
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    struct Case {
        int field;
        const char* typed;
        const char* shownAfterOk;
    };
    const Case cases[] = {{kIdLatitudeField, "200", "90"}, {kIdSpinField, "12.5", "12.5"},
                          {kIdLongitudeField, "-45.25", "-45.25"}, {kIdFovField, "abc", "0"},
                          {kIdSharpenField, "1e2", "100"}};
    for (const Case& c : cases)
        TypeText(dialog, c.field, c.typed);
    UI_CHECK(ItemText(dialog, kIdLatitudeField) == "200", "the latitude field was rewritten while typing");
    Click(dialog, kIdOk);
    UI_CHECK(run.Finish() == 0, "the run failed");
    SettingsRecord s;
    UI_CHECK(run.Settings(&s), "no settings");
    UI_CHECK(s.latitude == 90.0f && s.latitudeInt == 90, "latitude %g (%d)", s.latitude, s.latitudeInt);
    UI_CHECK(s.spin == 12.5f && s.spinInt == 12, "spin %g (%d)", s.spin, s.spinInt);
    UI_CHECK(s.longitude == -45.25f && s.longitudeInt == -45, "longitude %g (%d)", s.longitude, s.longitudeInt);
    UI_CHECK(s.fov == 0.0f, "field of view %g", s.fov);
    UI_CHECK(s.sharpen == 100.0f, "sharpening %g", s.sharpen);
}

const std::map<std::string, void (*)()> kScenarios = {
    {"layout", ScenarioLayout},
    {"typing", ScenarioTyping},
};

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--module" && i + 1 < argc)
            gModulePath = argv[++i];
        else if (arg == "--image" && i + 1 < argc)
            gImagePath = argv[++i];
        else if (arg == "--workdir" && i + 1 < argc)
            gWorkFolder = argv[++i];
        else
            gScenario = arg;
    }
    const auto scenario = kScenarios.find(gScenario);
    if (scenario == kScenarios.end() || gModulePath.empty() || gImagePath.empty() || gWorkFolder.empty()) {
        std::fprintf(stderr, "usage: tarvola-dialog-test --module PATH --image PPM --workdir DIR SCENARIO\n");
        return 100;
    }
    scenario->second();
    if (gFailures == 0)
        std::printf("ok %s\n", gScenario.c_str());
    std::fflush(stdout);
    return gFailures < 99 ? gFailures : 99;
}
