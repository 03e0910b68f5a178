// The Windows module's dialogs under test: opened by the stand-in host, driven by control id
// from this thread. Usage: tarvola-dialog-test --module PATH --image PPM --workdir DIR [--host EXE]
// SCENARIO; --host names tarvola-host.exe, which some scenarios start as a program of its own.
// Prints one FAIL line per failed check and "ok SCENARIO" at the end; the exit code is the
// number of failures (capped).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "DialogUiDriver.h"

#include <commctrl.h>
#include <commdlg.h>

#include "host/EnumCodes.h"
#include "hostsim/HostKeys.h"
#include "projection/ProjectionNames.h"
#include "ui/ControlTable.h"
#include "ui/PopupLists.h"

namespace {

std::string gModulePath;
std::string gImagePath;
// The stand-in host of the module's width, tarvola-host.exe.
std::string gHostPath;
// Folders the harness mounted for the failures: a read-only file system and a 4 MB one; empty
// when it could not (not run as root).
std::string gReadOnlyFolder;
std::string gSmallFolder;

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
    // Warm-up repaints, exactly like the counted ones: what the system makes once on first use
    // (cached fonts, regions) is not the dialog's.
    for (int i = 0; i < 5; ++i)
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    for (int i = 0; i < 20; ++i)
        RedrawWindow(dialog, &corner, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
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

// The document a run without dialog renders from the settings a dialog run recorded.
HostDocument RenderRecorded(const std::vector<DescriptorItem>& recorded)
{
    HostModule module;
    std::string error;
    HostDocument out;
    if (!HostModuleLoad(gModulePath, &module, &error))
        return out;
    {
        HostSession session(module.entry, LoadImage());
        session.SetDescriptor(recorded);
        UI_CHECK(session.Play() == 0, "the replay of the recorded settings failed");
        out = session.Document();
    }
    HostModuleUnload(&module);
    return out;
}

// Enter ends with OK and the document holds the render of the settings shown; Escape ends with
// a cancel and leaves settings and document as they were.
void ScenarioKeys()
{
    const HostDocument original = LoadImage();
    // The scripting keys carry colours in 8 bits: both runs take theirs from such keys.
    std::vector<DescriptorItem> colours;
    for (const char* key : {"0001", "0002", "0003", "0004", "0005", "0006"})
        colours.push_back(DescriptorItemInteger(MakeFourCC(key[0], key[1], key[2], key[3]), 200));
    {
        DialogRun run(gModulePath, original, colours);
        HWND dialog = run.WaitForDialog();
        if (!dialog)
            return;
        const int mollweide = OutputProjectionIndex("Mollweide");
        ChooseListItem(dialog, kIdOutputList, mollweide - 1);
        TypeText(dialog, kIdLatitudeField, "25");
        PressKey(dialog, VK_RETURN);
        UI_CHECK(run.Finish() == 0, "Enter did not end the run with OK");
        std::vector<DescriptorItem> recorded;
        UI_CHECK(run.Session().GetDescriptor(&recorded), "nothing recorded");
        SettingsRecord s;
        run.Settings(&s);
        UI_CHECK(s.outputProjection == mollweide && s.latitude == 25.0f, "the settings shown were not kept: %d %g",
                 s.outputProjection, s.latitude);
        const HostDocument replay = RenderRecorded(recorded);
        if (replay.pixels != run.Session().Document().pixels) {
            size_t differ = 0;
            for (size_t i = 0; i < replay.pixels.size() && i < run.Session().Document().pixels.size(); ++i)
                differ += replay.pixels[i] != run.Session().Document().pixels[i];
            Fail("the document differs from the render of its settings in %zu of %zu bytes", differ, replay.pixels.size());
            std::string error;
            HostImageWrite(replay, (std::filesystem::path(gWorkFolder) / "replay.ppm").string(), "x.ppm", &error);
            HostImageWrite(run.Session().Document(), (std::filesystem::path(gWorkFolder) / "dialog.ppm").string(), "x.ppm", &error);
            for (const DescriptorItem& item : recorded)
                Note("recorded %s", HostKeyFormatItem(item).c_str());
        }
        UI_CHECK(run.Session().Document().pixels != original.pixels, "the document was not rendered");
    }
    {
        DialogRun run(gModulePath, original);
        HWND dialog = run.WaitForDialog();
        if (!dialog)
            return;
        SettingsRecord before;
        run.Settings(&before);
        ChooseListItem(dialog, kIdOutputList, 9);
        TypeText(dialog, kIdSpinField, "33");
        PressKey(dialog, VK_ESCAPE);
        UI_CHECK(run.Finish() == kUserCanceledErr, "Escape did not cancel");
        SettingsRecord after;
        run.Settings(&after);
        UI_CHECK(after.outputProjection == before.outputProjection && after.spin == before.spin,
                 "Escape kept changed settings: output %d spin %g", after.outputProjection, after.spin);
        UI_CHECK(run.Session().Document().pixels == original.pixels, "Escape changed the document");
    }
}

// A typed value renders the preview once, a second after the typing stops.
void ScenarioTimer()
{
    DialogRun run(gModulePath, LoadImage());
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    Sleep(500);
    size_t perRender = 0;
    for (int round = 0; round < 2; ++round) {
        const size_t shown = run.Session().DisplayLog().size();
        const int32_t advances = run.Session().Counters().advanceStateCalls;
        TypeText(dialog, kIdLongitudeField, round == 0 ? "4" : "-4");
        TypeText(dialog, kIdLongitudeField, round == 0 ? "45" : "-45");
        Sleep(400);
        UI_CHECK(run.Session().DisplayLog().size() == shown, "round %d: a render while typing", round);
        Sleep(1600);
        const size_t newShown = run.Session().DisplayLog().size() - shown;
        const size_t newAdvances = size_t(run.Session().Counters().advanceStateCalls - advances);
        UI_CHECK(newShown == 1, "round %d: %zu displayPixels calls after the wait, not 1", round, newShown);
        UI_CHECK(newAdvances > 0, "round %d: no render", round);
        if (round == 0)
            perRender = newAdvances;
        else
            UI_CHECK(newAdvances == perRender, "round 1 asked %zu pieces, round 0 %zu: not one render each",
                     newAdvances, perRender);
    }
    Screenshot("after-change");
    Click(dialog, kIdOk);
    run.Finish();
}

// Slider drags give the slider formula's value; the zoomed preview pans by the pointer's move
// times the divisor.
void ScenarioDrag()
{
    DialogRun run(gModulePath, LoadImage());
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    // Latitude and longitude sliders: value = minimum + (x - 4 - (L + 1)) x range / (R - (L + 1) - 13),
    // truncated and clamped, for pointer positions left of, on and right of the track.
    struct SliderCase {
        int slider, field, minimum, maximum;
    };
    for (const SliderCase& c : {SliderCase{kIdLatitudeSlider, kIdLatitudeField, -90, 90},
                                SliderCase{kIdLongitudeSlider, kIdLongitudeField, -180, 180}}) {
        const ControlRect slider = GetControlRect(c.slider);
        const int y = slider.top + 5;
        const int xs[] = {slider.left + 1, slider.left + 60, 181, slider.right - 3, slider.right + 40, slider.left - 30};
        MouseAt(dialog, WM_LBUTTONDOWN, xs[0], y, MK_LBUTTON);
        for (int x : xs) {
            MouseAt(dialog, WM_MOUSEMOVE, x, y, MK_LBUTTON);
            const int span = slider.right - (slider.left + 1) - 13;
            const int want = std::max(c.minimum, std::min(c.maximum, c.minimum + (x - 4 - (slider.left + 1)) *
                                                                                       (c.maximum - c.minimum) / span));
            UI_CHECK(ItemText(dialog, c.field) == std::to_string(want), "slider %d, pointer at %d: field %s, formula %d",
                     c.slider, x, ItemText(dialog, c.field).c_str(), want);
        }
        MouseAt(dialog, WM_LBUTTONUP, xs[5], y);
    }
    SettingsRecord dragged;
    run.Settings(&dragged);
    UI_CHECK(dragged.latitude == -90.0f && dragged.longitude == -180.0f && dragged.latitudeInt == -90 &&
                 dragged.longitudeInt == -180,
             "after the drags latitude %g (%d), longitude %g (%d)", dragged.latitude, dragged.latitudeInt,
             dragged.longitude, dragged.longitudeInt);

    SettingsRecord s;
    run.Settings(&s);
    const int fit = s.zoomDivisor;
    UI_CHECK(fit >= 2, "the picture fits at divisor %d: nothing to pan", fit);
    Click(dialog, kIdZoomPercent);
    UI_CHECK(ItemText(dialog, kIdZoomPercent) == "100%", "zoom text %s", ItemText(dialog, kIdZoomPercent).c_str());
    Screenshot("zoomed");
    run.Settings(&s);
    const int x0 = s.scrollX, y0 = s.scrollY;
    const ControlRect preview = GetControlRect(kIdPreview);
    const int px = preview.left + 200, py = preview.top + 200;
    MouseAt(dialog, WM_LBUTTONDOWN, px, py, MK_LBUTTON);
    MouseAt(dialog, WM_MOUSEMOVE, px - 30, py - 10, MK_LBUTTON);
    MouseAt(dialog, WM_LBUTTONUP, px - 30, py - 10);
    run.Settings(&s);
    UI_CHECK(s.scrollX == x0 + 30 && s.scrollY == y0 + 10, "scroll %d,%d from %d,%d: not moved by 30,10", s.scrollX,
             s.scrollY, x0, y0);
    Click(dialog, kIdZoomOut);
    run.Settings(&s);
    UI_CHECK(s.zoomDivisor == 2, "zoomed out to %d", s.zoomDivisor);
    UI_CHECK(ItemText(dialog, kIdZoomPercent) == "50%", "zoom text %s", ItemText(dialog, kIdZoomPercent).c_str());
    Click(dialog, kIdOk);
    run.Finish();
}

// The dot preview's frame is plain inside; the stored dot's thumbnail fills the 88 x 88 square
// inset by 4 with the picture's colours.
void CheckDotPreviewShowsAPicture(HWND dialog)
{
    const RECT r = ItemRectInClient(dialog, kIdDotPreview);
    std::set<COLORREF> colours;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            colours.insert(DialogPixel(dialog, r.left + 4 + 5 + i * 11, r.top + 4 + 5 + j * 11));
    UI_CHECK(colours.size() >= 8, "the dot preview shows %zu colours", colours.size());
}

// Undo and redo through a scripted run of changes, and a memory dot stored, hovered, recalled.
void ScenarioUndoAndDots()
{
    DialogRun run(gModulePath, LoadImage());
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    std::vector<SettingsRecord> states(1);
    run.Settings(&states[0]);
    ChooseListItem(dialog, kIdOutputList, 4);
    states.emplace_back();
    run.Settings(&states.back());
    Click(dialog, kIdCycleBlend);
    states.emplace_back();
    run.Settings(&states.back());
    Click(dialog, kIdCycleInput);
    states.emplace_back();
    run.Settings(&states.back());
    for (int round = 0; round < 2; ++round) {
        SettingsRecord s;
        Click(dialog, kIdUndo);
        run.Settings(&s);
        UI_CHECK(s.inputProjection == states[2].inputProjection && s.glueMode == states[2].glueMode,
                 "undo gave input %d blend %d", s.inputProjection, s.glueMode);
        Click(dialog, kIdUndo);
        run.Settings(&s);
        UI_CHECK(s.inputProjection == states[3].inputProjection, "redo gave input %d", s.inputProjection);
    }
    // Store the settings in dot 6 (slot 5), change them, hover and recall the dot.
    const ControlRect dot = GetControlRect(MemoryDotControlId(5));
    MouseAt(dialog, WM_LBUTTONDOWN, dot.left + 3, dot.top + 3, MK_LBUTTON);
    MouseAt(dialog, WM_LBUTTONUP, dot.left + 3, dot.top + 3);
    Sleep(300);
    Click(dialog, kIdCycleOutput);
    MouseAt(dialog, WM_MOUSEMOVE, dot.left + 3, dot.top + 3);
    Screenshot("dot-hovered");
    CheckDotPreviewShowsAPicture(dialog);
    MouseAt(dialog, WM_LBUTTONDOWN, dot.left + 3, dot.top + 3, MK_LBUTTON);
    MouseAt(dialog, WM_LBUTTONUP, dot.left + 3, dot.top + 3);
    Sleep(500);
    SettingsRecord s;
    run.Settings(&s);
    UI_CHECK(s.outputProjection == states[3].outputProjection, "the dot gave output %d", s.outputProjection);
    UI_CHECK(std::strcmp(s.settingsName, "dot 6") == 0, "the recalled settings are named \"%s\"", s.settingsName);
    Click(dialog, kIdOk);
    run.Finish();
}

// A preset saved through the save dialog and opened again through the open dialog.
void ScenarioPresets()
{
    DialogRun run(gModulePath, LoadImage());
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    const std::string file = (std::filesystem::path(gWorkFolder) / "saved view.r2u").string();
    ChooseListItem(dialog, kIdOutputList, 11);
    TypeText(dialog, kIdLatitudeField, "-33.5");
    PostClick(dialog, kIdSave);
    HWND save = run.WaitForWindow("Save a settings file");
    UI_CHECK(save != nullptr, "no save dialog");
    if (save) {
        Screenshot("save-dialog");
        UI_CHECK(ChooseInFileDialog(save, file), "the save dialog has no name box");
        WaitFor([&] { return std::filesystem::exists(file); }, 10000);
    }
    UI_CHECK(std::filesystem::exists(file), "no preset file was written");
    ChooseListItem(dialog, kIdOutputList, 0);
    TypeText(dialog, kIdLatitudeField, "0");
    PostClick(dialog, kIdLoad);
    HWND open = run.WaitForWindow("Open a settings file");
    UI_CHECK(open != nullptr, "no open dialog");
    if (open) {
        // Before a preset is chosen the preview item shows the grey ramp, white at the top.
        HWND preview = nullptr;
        EnumChildWindows(
            open,
            [](HWND child, LPARAM found) CALLBACK -> BOOL {
                if (GetDlgCtrlID(child) != 123)
                    return TRUE;
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&preview));
        UI_CHECK(preview != nullptr, "the open dialog has no preview item");
        if (preview) {
            RedrawWindow(preview, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            RECT r;
            GetClientRect(preview, &r);
            const COLORREF top = DialogPixel(preview, r.right / 2, 1);
            const COLORREF bottom = DialogPixel(preview, r.right / 2, r.bottom - 2);
            auto grey = [](COLORREF c) { return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c); };
            UI_CHECK(grey(top) && grey(bottom) && GetRValue(top) > GetRValue(bottom) + 40,
                     "the preview item shows %06lx at the top and %06lx at the bottom, not the grey ramp", top,
                     bottom);
            // Selecting the preset in the list shows its thumbnail, a picture of the colourful source.
            HWND list = FindWindowExA(FindWindowExA(open, nullptr, "SHELLDLL_DefView", nullptr), nullptr,
                                      "SysListView32", nullptr);
            UI_CHECK(list != nullptr, "the open dialog has no file list");
            if (list) {
                LVITEMA item{};
                item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
                item.state = LVIS_SELECTED | LVIS_FOCUSED;
                SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
                const bool coloured = WaitFor(
                    [&] {
                        for (int y = 4; y < r.bottom; y += 8)
                            if (!grey(DialogPixel(preview, r.right / 2, y)))
                                return true;
                        return false;
                    },
                    5000);
                UI_CHECK(coloured, "the selected preset's thumbnail does not show");
            }
        }
        Screenshot("open-dialog");
        UI_CHECK(ChooseInFileDialog(open, file), "the open dialog has no name box");
        WaitFor([&] { return ItemText(dialog, kIdLatitudeField) == "-33.5"; }, 10000);
    }
    SettingsRecord s;
    run.Settings(&s);
    UI_CHECK(s.outputProjection == 12 && s.latitude == -33.5f, "opened output %d latitude %g", s.outputProjection,
             s.latitude);
    Click(dialog, kIdOk);
    run.Finish();
}

// Types into an edit of another dialog as a person would: a click gives it the focus, then the
// characters replace its text.
void TypeIntoFocused(HWND dialog, int id, const char* text)
{
    HWND edit = GetDlgItem(dialog, id);
    SendMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(edit, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(""));
    for (const char* p = text; *p; ++p)
        SendMessageA(edit, WM_CHAR, WPARAM(*p), 0);
}

int CountProcessWindows(const char* title)
{
    struct Count {
        const char* title;
        int n;
    } count{title, 0};
    EnumWindows(
        [](HWND window, LPARAM data) CALLBACK -> BOOL {
            Count* c = reinterpret_cast<Count*>(data);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            char text[256];
            GetWindowTextA(window, text, sizeof text);
            if (process == GetCurrentProcessId() && IsWindowVisible(window) && std::strcmp(text, c->title) == 0)
                ++c->n;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.n;
}

// Opens an option dialog with its button, returns its window.
HWND OpenOptions(DialogRun& run, HWND dialog, int button, const char* title)
{
    PostClick(dialog, button);
    HWND options = run.WaitForWindow(title, 10000);
    UI_CHECK(options != nullptr, "no \"%s\" dialog", title);
    return options;
}

void PressOk(HWND window)
{
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
}

// An option dialog's OK asks for the export's file: the save dialog is cancelled here.
void CancelSaveDialog(DialogRun& run, const char* title)
{
    HWND save = run.WaitForWindow(title, 10000);
    UI_CHECK(save != nullptr, "no \"%s\" dialog after the options", title);
    if (!save)
        return;
    PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(save, IDCANCEL)));
    WaitFor([&] { return FindProcessWindow(title) == nullptr; }, 5000);
}

// The export option dialogs: the clamping of their numbers, a width too large for 32 bits, one
// instance each; the about and info boxes with their placement; the tooltips' texts.
void ScenarioOptions()
{
    DialogRun run(gModulePath, LoadImage());
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    struct CubeCase {
        const char* typed;
        int32_t side;
    };
    for (const CubeCase& c : {CubeCase{"40000", 30000}, CubeCase{"1", 2}, CubeCase{"abc", 2}, CubeCase{"512", 512}}) {
        HWND cube = OpenOptions(run, dialog, kIdCubeMap, "Cube map");
        if (!cube)
            return;
        TypeIntoFocused(cube, 3, c.typed);
        PressOk(cube);
        WaitFor([&] { return FindProcessWindow("Cube map") == nullptr; }, 5000);
        CancelSaveDialog(run, "Save a PSD file");
        SettingsRecord s;
        run.Settings(&s);
        UI_CHECK(s.cubeSide == c.side, "cube side typed %s gave %d, not %d", c.typed, s.cubeSide, c.side);
    }

    HWND psd = OpenOptions(run, dialog, kIdPsdWithSize, "Export PSD image");
    if (!psd)
        return;
    Screenshot("psd-options");
    SendMessageA(GetDlgItem(psd, 11), BM_CLICK, 0, 0);
    TypeIntoFocused(psd, 3, "512");
    UI_CHECK(ItemText(psd, 4) == "256", "proportional height %s for width 512 of 1024 x 512", ItemText(psd, 4).c_str());
    TypeIntoFocused(psd, 3, "99999999999");
    UI_CHECK(ItemText(psd, 4) == "15000", "a width beyond 32 bits gave height %s", ItemText(psd, 4).c_str());
    // The brick sphere shares the instance: its button brings this dialog up and opens nothing.
    PostClick(dialog, kIdBrickSphere);
    Sleep(700);
    UI_CHECK(CountProcessWindows("Brick sphere") == 0, "a second option dialog opened beside the first");
    PostClick(dialog, kIdPsdWithSize);
    Sleep(700);
    UI_CHECK(CountProcessWindows("Export PSD image") == 1, "the document dialog opened twice");
    PressOk(psd);
    WaitFor([&] { return FindProcessWindow("Export PSD image") == nullptr; }, 5000);
    CancelSaveDialog(run, "Save a PSD file");
    SettingsRecord s;
    run.Settings(&s);
    UI_CHECK(s.psdSizeChoice == 2 && s.psdWidth == 30000 && s.psdHeight == 15000, "document size mode %d, %d x %d",
             s.psdSizeChoice, s.psdWidth, s.psdHeight);

    HWND bricks = OpenOptions(run, dialog, kIdBrickSphere, "Brick sphere");
    if (!bricks)
        return;
    Screenshot("brick-options");
    TypeIntoFocused(bricks, 3, "200");
    for (int box = 11; box <= 22; ++box)
        CheckDlgButton(bricks, box, box == 11 || box == 13 ? BST_CHECKED : BST_UNCHECKED);
    // The plan alone: its save dialog, cancelled, ends the set.
    CheckDlgButton(bricks, 8, BST_CHECKED);
    CheckDlgButton(bricks, 9, BST_UNCHECKED);
    CheckDlgButton(bricks, 10, BST_UNCHECKED);
    PressOk(bricks);
    WaitFor([&] { return FindProcessWindow("Brick sphere") == nullptr; }, 5000);
    CancelSaveDialog(run, "Save a PSD file");
    run.Settings(&s);
    UI_CHECK(s.brickLayers == 150 && s.brickColorset == 5, "brick layers %d, colour set %d", s.brickLayers,
             s.brickColorset);

    // The tooltip of the latitude slider, asked of the shared tooltip while the pointer is over it.
    const ControlRect slider = GetControlRect(kIdLatitudeSlider);
    MouseAt(dialog, WM_MOUSEMOVE, slider.left + 30, slider.top + 4);
    int tooltips = 0;
    HWND shared = nullptr;
    for (HWND tip = FindWindowExA(nullptr, nullptr, "tooltips_class32", nullptr); tip;
         tip = FindWindowExA(nullptr, tip, "tooltips_class32", nullptr)) {
        if (GetWindow(tip, GW_OWNER) != dialog)
            continue;
        ++tooltips;
        if (GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TRANSPARENT)
            shared = tip;
    }
    // One for every control whose window takes clicks, and the shared one.
    int clickable = 0;
    for (int id = 1; id < kControlIdCount; ++id)
        clickable += IsClickableControl(id) && GetDlgItem(dialog, id) ? 1 : 0;
    UI_CHECK(tooltips == clickable + 1 && shared, "the dialog has %d tooltips for %d clickable controls%s", tooltips,
             clickable, shared ? "" : " and no shared one");
    if (shared) {
        char text[260] = "";
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = dialog;
        tool.uId = 0;
        tool.lpszText = text;
        SendMessageA(shared, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
        UI_CHECK(std::strcmp(text, "Latitude of the view, in degrees") == 0, "the slider's tooltip reads \"%s\"", text);
    }

    // The about box: placed on the screen, one at a time, closed by its close message.
    PostClick(dialog, kIdLogo);
    HWND about = run.WaitForWindow("About", 10000);
    UI_CHECK(about != nullptr, "no about box");
    if (about) {
        RECT r;
        GetWindowRect(about, &r);
        UI_CHECK(r.left >= 0 && r.top >= 0, "the about box at %ld,%ld", r.left, r.top);
        UI_CHECK(ItemText(about, 5) == "Visit Bramble Hook's website...", "about button reads %s", ItemText(about, 5).c_str());
        Screenshot("about");
        PostClick(dialog, kIdLogo);
        Sleep(500);
        UI_CHECK(CountProcessWindows("About") == 1, "a second about box opened");
        PostMessageA(about, WM_CLOSE, 0, 0);
        WaitFor([&] { return FindProcessWindow("About") == nullptr; }, 5000);
    }
    // The info box stays beside the dialog and goes within a second or so after it.
    PostClick(dialog, kIdInfo);
    HWND info = run.WaitForWindow("Info", 10000);
    UI_CHECK(info != nullptr, "no info box");
    if (info)
        Screenshot("info");
    Click(dialog, kIdOk);
    UI_CHECK(WaitFor([&] { return FindProcessWindow("Info") == nullptr; }, 5000), "the info box outlived the dialog");
    run.Finish();
}

// Opening and closing each small dialog many times leaves no GDI object behind.
void ScenarioDialogGdi()
{
    DialogRun run(gModulePath, LoadImage());
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    // The faces dialog opens only for an output with a net.
    ChooseListItem(dialog, kIdOutputList, OutputProjectionIndex("cube") - 1);
    struct Box {
        int button;
        const char* title;
    };
    const Box boxes[] = {{kIdLogo, "About"},
                         {kIdInfo, "Info"},
                         {kIdCubeMap, "Cube map"},
                         {kIdPsdWithSize, "Export PSD image"},
                         {kIdBrickSphere, "Brick sphere"},
                         {kIdFacesExport, "Export Polyhedron"}};
    constexpr int kOpenings = 100;
    for (const Box& box : boxes) {
        auto cycle = [&] {
            PostClick(dialog, box.button);
            HWND window = run.WaitForWindow(box.title, 10000);
            if (window)
                PostMessageA(window, WM_CLOSE, 0, 0);
            WaitFor([&] { return FindProcessWindow(box.title) == nullptr; }, 5000);
        };
        // What the system makes once, on the first openings, is not the dialog's.
        for (int i = 0; i < 3; ++i)
            cycle();
        const int before = GdiHeadroom();
        const DWORD start = GetTickCount();
        for (int i = 0; i < kOpenings; ++i)
            cycle();
        const int after = GdiHeadroom();
        // A dialog that leaks loses an object or more per opening; Wine itself now and then makes
        // one object of its own once, at any time.
        UI_CHECK(before - after <= 2, "%d openings of %s left %d GDI objects behind", kOpenings, box.title,
                 before - after);
        Note("%d openings of %s in %lu ms, GDI headroom %d and %d", kOpenings, box.title, GetTickCount() - start,
             before, after);
    }
    Click(dialog, kIdOk);
    run.Finish();
}

// The refusals of documents the module cannot filter.
void ScenarioRefusals()
{
    struct Case {
        bool advanceState;
        int16_t imageMode;
        const char* text;
    };
    const Case cases[] = {
        {true, kModeMultichannel, "The filter cannot handle multichannel images, only greyscale and RGB."},
        {false, -1,
         "The filter cannot run because your paint program does not support enough of the Photoshop 3.0 plug-in "
         "standard."},
    };
    int shot = 0;
    for (const Case& c : cases) {
        HostConfig config;
        config.advanceState = c.advanceState;
        config.imageMode = c.imageMode;
        DialogRun run(gModulePath, LoadImage(), {}, config);
        HWND box = run.WaitForWindow("Plug-in error", 15000);
        UI_CHECK(box != nullptr, "no refusal for %s", c.text);
        if (!box)
            continue;
        UI_CHECK(ItemText(box, 100) == c.text, "the refusal reads \"%s\"", ItemText(box, 100).c_str());
        RECT r;
        GetWindowRect(box, &r);
        UI_CHECK(r.left >= 0 && r.top >= 0, "the refusal at %ld,%ld", r.left, r.top);
        Screenshot(shot++ == 0 ? "refusal-multichannel" : "refusal-host");
        PressKey(box, VK_RETURN);
        const OSErr result = run.Finish();
        UI_CHECK(result == 1, "a refused run ended with %d", result);
    }
}

// The size a Photoshop file's header gives, or 0 x 0 when the file is not one.
std::pair<int, int> PsdSize(const std::filesystem::path& file)
{
    FILE* f = _wfopen(file.c_str(), L"rb");
    unsigned char header[26] = {};
    const size_t got = f ? std::fread(header, 1, sizeof header, f) : 0;
    if (f)
        std::fclose(f);
    if (got != sizeof header || std::memcmp(header, "8BPS", 4) != 0)
        return {0, 0};
    auto word = [&](int at) { return int(header[at]) << 24 | int(header[at + 1]) << 16 | int(header[at + 2]) << 8 | header[at + 3]; };
    return {word(18), word(14)};
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The Photoshop save dialog that an export's options opened, answered with the file; the
// progress window of the job, or null when either did not appear.
HWND SaveAndAwaitProgress(DialogRun& run, const char* after, const char* proposed, const std::filesystem::path& file)
{
    HWND save = run.WaitForWindow("Save a PSD file", 10000);
    UI_CHECK(save != nullptr, "no save dialog after %s", after);
    if (!save)
        return nullptr;
    UI_CHECK(ItemText(save, 0x47C) == proposed || ItemText(save, 0x480) == proposed,
             "the save dialog proposes \"%s\"", ItemText(save, 0x47C).c_str());
    ChooseInFileDialog(save, file.string());
    HWND progress = run.WaitForWindow("Progress", 10000);
    UI_CHECK(progress != nullptr, "no progress window");
    return progress;
}

// Starts a cube-map export of the given side to a file of the folder: through the option
// dialog and the save dialog; returns the progress window, null when it did not appear.
HWND StartCubeMapExport(DialogRun& run, HWND dialog, const char* side, const std::filesystem::path& file)
{
    HWND cube = OpenOptions(run, dialog, kIdCubeMap, "Cube map");
    if (!cube)
        return nullptr;
    static bool shown = false;
    if (!shown) {
        Screenshot("cube-options");
        shown = true;
    }
    TypeIntoFocused(cube, 3, side);
    PressOk(cube);
    return SaveAndAwaitProgress(run, "the cube map's options", "Cube map.psd", file);
}

HWND StartSizedExport(DialogRun& run, HWND dialog, const char* width, const char* height,
                      const std::filesystem::path& file);

// The merged picture of an 8-bit Photoshop file, read by the format's layout: its width, height
// and the red, green and blue planes one after the other; false when the file is not one.
bool ReadPsdMergedRgb8(const std::filesystem::path& file, int* width, int* height, std::vector<uint8_t>* rgb)
{
    FILE* f = _wfopen(file.c_str(), L"rb");
    if (!f)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    auto word = [&](size_t at) {
        return at + 4 <= bytes.size() ? size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 |
                                            size_t(bytes[at + 2]) << 8 | bytes[at + 3]
                                      : size_t(0);
    };
    if (bytes.size() < 26 || std::memcmp(bytes.data(), "8BPS", 4) != 0 || bytes[22] != 0 || bytes[23] != 8)
        return false;
    *height = int(word(14));
    *width = int(word(18));
    // The colour mode data, the image resources and the layers, each led by its length.
    size_t at = 26;
    for (int section = 0; section < 3; ++section)
        at += 4 + word(at);
    const size_t plane = size_t(*width) * size_t(*height);
    if (at + 2 + 3 * plane > bytes.size() || bytes[at] != 0 || bytes[at + 1] != 0)
        return false;
    rgb->assign(bytes.begin() + std::ptrdiff_t(at + 2), bytes.begin() + std::ptrdiff_t(at + 2 + 3 * plane));
    return true;
}

// Exports through the option dialogs, the save dialog and the progress window: the files
// written, the window answering during the job, and a cancel. The document of the dialog's
// size, exported with the settings that change nothing, holds the OK document's values.
void ScenarioExport()
{
    const HostDocument image = LoadImage();
    // No turn, the equirectangular view: what OK gives is the document itself.
    DialogRun run(gModulePath, image,
                  {DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), kSettingsVersion), FloatKey("0034", 0.0),
                   FloatKey("0035", 0.0), FloatKey("0036", 0.0)});
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    const std::filesystem::path folder = std::filesystem::path(gWorkFolder) / "exports";
    std::filesystem::create_directories(folder);
    const std::filesystem::path sized = std::filesystem::path(gWorkFolder) / "result";
    std::filesystem::create_directories(sized);
    ChooseListItem(dialog, kIdOutputList, OutputProjectionIndex("equirectangular") - 1);
    if (StartSizedExport(run, dialog, std::to_string(image.width).c_str(), std::to_string(image.height).c_str(),
                         sized / "result.psd"))
        UI_CHECK(WaitFor([&] { return FindProcessWindow("Progress") == nullptr; }, 60000), "the document's export stays");

    // A cube map: six files, while the progress window answers every message within a few seconds
    // (a frozen window would keep silent for the whole job). Its faces are large enough for the job
    // to outlast a dozen of those messages.
    HWND progress = StartCubeMapExport(run, dialog, "2400", folder / "sky.psd");
    if (!progress)
        return;
    Screenshot("progress");
    int answered = 0, late = 0;
    DWORD slowest = 0;
    std::vector<std::string> shown;
    while (FindProcessWindow("Progress")) {
        const DWORD start = GetTickCount();
        DWORD_PTR reply = 0;
        if (SendMessageTimeoutA(progress, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &reply))
            ++answered;
        else if (IsWindow(progress))
            ++late;
        slowest = std::max(slowest, GetTickCount() - start);
        const std::string text = ItemText(progress, 2);
        if (!text.empty() && (shown.empty() || shown.back() != text))
            shown.push_back(text);
        Sleep(50);
    }
    std::string texts;
    for (const std::string& t : shown)
        texts += t + " ";
    Note("the progress window answered %d times, the slowest in %lu ms; it showed %s", answered, slowest,
         texts.c_str());
    UI_CHECK(late == 0 && answered > 10, "the progress window answered %d times and missed %d", answered, late);
    UI_CHECK(shown.size() >= 3, "the progress window showed only %s", texts.c_str());
    const std::vector<std::string> cube = {"sky_b.psd", "sky_d.psd", "sky_f.psd", "sky_l.psd", "sky_r.psd", "sky_u.psd"};
    UI_CHECK(FolderNames(folder) == cube, "the export folder holds %zu files, not the six faces", FolderNames(folder).size());
    for (const std::string& name : cube) {
        const auto [w, h] = PsdSize(folder / name);
        UI_CHECK(w == 2400 && h == 2400, "%s is %d x %d", name.c_str(), w, h);
    }

    // Cancelled in the window's first second: nothing is written.
    progress = StartCubeMapExport(run, dialog, "1200", folder / "gone.psd");
    if (progress) {
        PostMessageA(progress, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(progress, 2)));
        UI_CHECK(WaitFor([&] { return FindProcessWindow("Progress") == nullptr; }, 10000), "the cancelled window stays");
        UI_CHECK(FolderNames(folder) == cube, "a cancelled export left files: %zu in the folder", FolderNames(folder).size());
    }

    // The polyhedron's geometry beside its texture.
    ChooseListItem(dialog, kIdOutputList, OutputProjectionIndex("cube") - 1);
    HWND faces = OpenOptions(run, dialog, kIdFacesExport, "Export Polyhedron");
    if (faces) {
        Screenshot("faces-options");
        SendMessageA(GetDlgItem(faces, 5), BM_CLICK, 0, 0);
        TypeIntoFocused(faces, 3, "256");
        PressOk(faces);
        HWND save = run.WaitForWindow("Save a Wavefront .obj file", 10000);
        UI_CHECK(save != nullptr, "no save dialog for the geometry");
        if (save) {
            ChooseInFileDialog(save, (folder / "solid").string());
            WaitFor([&] { return std::filesystem::exists(folder / "solid.obj") && !FindProcessWindow("Progress"); }, 60000);
            UI_CHECK(std::filesystem::exists(folder / "solid.obj") && std::filesystem::exists(folder / "solid.stl"),
                     "the geometry was not written: %zu files", FolderNames(folder).size());
        }
    }
    // OK with the view the document was exported in.
    ChooseListItem(dialog, kIdOutputList, OutputProjectionIndex("equirectangular") - 1);
    Click(dialog, kIdOk);
    run.Finish();
    SettingsRecord s;
    run.Settings(&s);
    UI_CHECK(s.cubeSide == 1200 && s.facesExportChoice == 1 && s.faceSize == 256, "cube side %d, faces choice %d size %d",
             s.cubeSide, s.facesExportChoice, s.faceSize);
    // The exported document against the OK document, value by value.
    const HostDocument& ok = run.Session().Document();
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    UI_CHECK(ReadPsdMergedRgb8(sized / "result.psd", &width, &height, &rgb), "the document's export cannot be read");
    if (width == ok.width && height == ok.height && !rgb.empty()) {
        int differ = 0;
        std::string first;
        const size_t plane = size_t(width) * size_t(height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int p = 0; p < 3; ++p) {
                    const int exported = rgb[size_t(p) * plane + size_t(y) * size_t(width) + size_t(x)];
                    const int kept = int(HostDocumentGetSample(ok, x, y, p));
                    if (exported != kept && differ++ == 0)
                        first = std::to_string(x) + "," + std::to_string(y) + " plane " + std::to_string(p) + ": " +
                                std::to_string(exported) + " where OK gives " + std::to_string(kept);
                }
        UI_CHECK(differ == 0, "%d values of the exported document differ from the OK document's, the first at %s", differ,
                 first.c_str());
        if (differ == 0)
            Note("the exported %d x %d document holds the OK document's values", width, height);
    } else {
        UI_CHECK(false, "the exported document is %d x %d, the OK document %d x %d", width, height, ok.width, ok.height);
    }
    const std::string kept = s.exportFolder;
    UI_CHECK(kept.size() > 8 && kept.compare(kept.size() - 8, 8, "exports\\") == 0,
             "the export folder became \"%s\"", kept.c_str());
}

// A pop-up list opened with the mouse follows the pointer over its items; Escape closes it
// without a choice: the list shows the setting in force again, and OK renders what the preview
// showed (the render of the settings recorded). Real mouse and keyboard input.
void ScenarioPopupEscape()
{
    DialogRun run(gModulePath, LoadImage());
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    Sleep(500);
    SettingsRecord before;
    run.Settings(&before);
    HWND list = GetDlgItem(dialog, kIdOutputList);
    const LRESULT shown = SendMessageA(list, CB_GETCURSEL, 0, 0);
    UI_CHECK(shown == before.outputProjection - 1, "the list shows item %ld for output %d", long(shown),
             before.outputProjection);
    const size_t renders = run.Session().DisplayLog().size();
    RealClickItem(dialog, kIdOutputList);
    UI_CHECK(WaitFor([&] { return SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0) != 0; }, 5000),
             "the list did not drop");
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    GetComboBoxInfo(list, &info);
    RECT items{};
    GetClientRect(info.hwndList, &items);
    // The pointer over an item further down, as the hand moves towards a choice.
    for (int y = 10; y < 120 && y < items.bottom; y += 20)
        RealPointerAt(info.hwndList, items.right / 2, y);
    const LRESULT hovered = SendMessageA(list, CB_GETCURSEL, 0, 0);
    Note("the list's selection followed the pointer to item %ld (%s)", long(hovered),
         hovered >= 0 ? OutputProjectionName(int32_t(hovered) + 1) : "none");
    Screenshot("dropped");
    RealKey(VK_ESCAPE);
    UI_CHECK(WaitFor([&] { return SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0) == 0; }, 5000),
             "Escape did not close the list");
    Sleep(300);
    const LRESULT after = SendMessageA(list, CB_GETCURSEL, 0, 0);
    char text[128] = "";
    GetWindowTextA(list, text, sizeof text);
    UI_CHECK(after == shown, "after Escape the list shows item %ld (%s), the setting in force is item %ld", long(after),
             text, long(shown));
    UI_CHECK(run.Session().DisplayLog().size() == renders, "the preview was rendered again");
    Screenshot("escaped");
    Click(dialog, kIdOk);
    UI_CHECK(run.Finish() == 0, "OK did not end the run");
    std::vector<DescriptorItem> recorded;
    UI_CHECK(run.Session().GetDescriptor(&recorded), "nothing recorded");
    SettingsRecord s;
    run.Settings(&s);
    UI_CHECK(s.outputProjection == before.outputProjection, "OK kept output %d, the preview showed %d",
             s.outputProjection, before.outputProjection);
    UI_CHECK(RenderRecorded(recorded).pixels == run.Session().Document().pixels,
             "the document is not the render of the settings shown");
}

// The system's own sentence for an error code, as the message boxes show it.
std::string SystemText(DWORD code)
{
    char text[512] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' '))
        text[--n] = 0;
    return text;
}

std::string WindowsPathOf(const std::filesystem::path& path)
{
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// The export-failure message's three texts; a screenshot of it is kept, then it is closed.
struct FailureMessage {
    bool shown = false;
    std::string file, why, written;
};

FailureMessage ReadFailureMessage(DialogRun& run, const std::string& shot)
{
    FailureMessage message;
    HWND box = run.WaitForWindow("Export failed", 90000);
    if (!box)
        return message;
    message.shown = true;
    message.file = ItemText(box, 100);
    message.why = ItemText(box, 101);
    message.written = ItemText(box, 99);
    Note("%s: %s | %s | %s", shot.c_str(), message.file.c_str(), message.why.c_str(), message.written.c_str());
    Screenshot(shot);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    WaitFor([&] { return FindProcessWindow("Export failed") == nullptr; }, 5000);
    return message;
}

// Files of a folder that no export may leave: those written beside a target while it is made.
int CountUnfinished(const std::filesystem::path& folder)
{
    int n = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        n += entry.path().filename().string().find('~') != std::string::npos;
    return n;
}

// The sized-result export through its option dialog and the save dialog, at a custom size.
HWND StartSizedExport(DialogRun& run, HWND dialog, const char* width, const char* height,
                      const std::filesystem::path& file)
{
    HWND psd = OpenOptions(run, dialog, kIdPsdWithSize, "Export PSD image");
    if (!psd)
        return nullptr;
    SendMessageA(GetDlgItem(psd, 12), BM_CLICK, 0, 0);
    TypeIntoFocused(psd, 3, width);
    TypeIntoFocused(psd, 4, height);
    PressOk(psd);
    return SaveAndAwaitProgress(run, "the document's options", "Tarvola 2 result.psd", file);
}

// Every failing export says so: the file, the system's reason, the files already written; no
// file is left half written and the complete ones stay. A folder that does not exist, a cube
// map whose face names pass 260 characters, a read-only file system, a full disk, and the
// memory-dots page in a read-only folder.
void ScenarioFailures()
{
    DialogRun run(gModulePath, LoadImage());
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    const std::filesystem::path work = std::filesystem::path(gWorkFolder) / "exports";
    std::filesystem::create_directories(work);
    const std::string noFile = "No file was written.";
    auto quoted = [](const std::filesystem::path& file) { return "\"" + WindowsPathOf(file) + "\" could not be written."; };

    // A folder that does not exist.
    {
        const std::filesystem::path file = work / "missing" / "result.psd";
        HWND progress = StartSizedExport(run, dialog, "64", "32", file);
        const FailureMessage m = ReadFailureMessage(run, "missing-folder");
        UI_CHECK(progress && m.shown, "no message for a folder that does not exist");
        UI_CHECK(m.file == quoted(file), "the message names %s", m.file.c_str());
        UI_CHECK(m.why == SystemText(ERROR_PATH_NOT_FOUND), "the reason reads \"%s\"", m.why.c_str());
        UI_CHECK(m.written == noFile, "the message says \"%s\"", m.written.c_str());
        UI_CHECK(!std::filesystem::exists(work / "missing"), "a folder was made");
    }
    // A cube map whose face names pass 260 characters: the chosen name has 258.
    {
        const std::string prefix = WindowsPathOf(work) + "\\";
        const std::string stem(258 - prefix.size() - 4, 'n');
        const std::filesystem::path file = work / (stem + ".psd");
        HWND progress = StartCubeMapExport(run, dialog, "64", file);
        const FailureMessage m = ReadFailureMessage(run, "long-face-name");
        UI_CHECK(progress && m.shown, "no message for a face name past 260 characters");
        // The path is too long to show whole: its start, "...", its end.
        const std::string face = prefix + stem + "_d.psd";
        const std::string end = "nnnnnn_d.psd\" could not be written.";
        UI_CHECK(m.file.rfind("\"" + face.substr(0, 40), 0) == 0 && m.file.find("...") != std::string::npos &&
                     m.file.size() > end.size() && m.file.compare(m.file.size() - end.size(), end.size(), end) == 0,
                 "the message names %s", m.file.c_str());
        UI_CHECK(m.why == SystemText(ERROR_FILENAME_EXCED_RANGE), "the reason reads \"%s\"", m.why.c_str());
        UI_CHECK(m.written == noFile, "the message says \"%s\"", m.written.c_str());
    }
    UI_CHECK(FolderNames(work).empty(), "the exports left %zu files", FolderNames(work).size());

    if (gReadOnlyFolder.empty() || gSmallFolder.empty()) {
        Note("no read-only or small file system was mounted (the harness runs as root for them): those cases are left out");
    } else {
        // A read-only file system.
        const std::filesystem::path readOnly = gReadOnlyFolder;
        {
            HWND progress = StartCubeMapExport(run, dialog, "64", readOnly / "sky.psd");
            const FailureMessage m = ReadFailureMessage(run, "read-only");
            UI_CHECK(progress && m.shown, "no message for a read-only folder");
            UI_CHECK(m.file == quoted(readOnly / "sky_d.psd"), "the message names %s", m.file.c_str());
            UI_CHECK(m.why == SystemText(ERROR_ACCESS_DENIED) || m.why == SystemText(ERROR_WRITE_PROTECT),
                     "the reason reads \"%s\"", m.why.c_str());
            UI_CHECK(m.written == noFile, "the message says \"%s\"", m.written.c_str());
        }
        // A full disk: 4 MB hold one face of 1024 x 1024 and not two.
        {
            const std::filesystem::path small = gSmallFolder;
            HWND progress = StartCubeMapExport(run, dialog, "1024", small / "sky.psd");
            const FailureMessage m = ReadFailureMessage(run, "disk-full");
            UI_CHECK(progress && m.shown, "no message for a full disk");
            UI_CHECK(m.file == quoted(small / "sky_u.psd"), "the message names %s", m.file.c_str());
            UI_CHECK(m.why == SystemText(ERROR_DISK_FULL) || m.why == SystemText(ERROR_HANDLE_DISK_FULL),
                     "the reason reads \"%s\"", m.why.c_str());
            UI_CHECK(m.written == "This file was written: sky_d.psd.", "the message says \"%s\"", m.written.c_str());
            UI_CHECK(FolderNames(small) == std::vector<std::string>{"sky_d.psd"}, "the small disk holds %zu files",
                     FolderNames(small).size());
            const auto [w, h] = PsdSize(small / "sky_d.psd");
            UI_CHECK(w == 1024 && h == 1024, "the face written is %d x %d", w, h);
        }
        // The memory-dots page (a right click on the dot preview) in the read-only folder.
        {
            const ControlRect dots = GetControlRect(kIdDotPreview);
            MouseAt(dialog, WM_RBUTTONDOWN, (dots.left + dots.right) / 2, (dots.top + dots.bottom) / 2, MK_RBUTTON);
            MouseAt(dialog, WM_RBUTTONUP, (dots.left + dots.right) / 2, (dots.top + dots.bottom) / 2);
            HWND save = run.WaitForWindow("Save an HTML page", 10000);
            UI_CHECK(save != nullptr, "no save dialog for the memory-dots page");
            if (save) {
                ChooseInFileDialog(save, (readOnly / "dots.html").string());
                const FailureMessage m = ReadFailureMessage(run, "dots-page-read-only");
                UI_CHECK(m.shown, "no message for the memory-dots page");
                UI_CHECK(m.file == "\"" + WindowsPathOf(readOnly / "web_images") + "\\\" could not be written.",
                         "the message names %s", m.file.c_str());
                UI_CHECK(m.why == SystemText(ERROR_ACCESS_DENIED) || m.why == SystemText(ERROR_WRITE_PROTECT),
                         "the reason reads \"%s\"", m.why.c_str());
            }
        }
    }
    Click(dialog, kIdOk);
    UI_CHECK(run.Finish() == 0, "the run did not end with OK");
    UI_CHECK(CountUnfinished(work) == 0, "files beside their targets were left");
}

// Cancel ends any export within a second of the click: the file being written is removed and no
// further file is started. A 10000 x 5000 document cancelled 3 s into its job; a 4000 cube map
// cancelled early in its job, during its first face on all but a fast machine. Faces finished
// before the click stay (they are whole files); nothing else may be left. The click is the
// display's own.
void ScenarioCancel()
{
    DialogRun run(gModulePath, LoadImage());
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    const std::filesystem::path folder = std::filesystem::path(gWorkFolder) / "exports";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* what;
        int jobMilliseconds;  // into the job, after the window's first second
    };
    // The targets' names finished in the folder: what a job has written whole.
    auto finished = [&] {
        std::vector<std::string> names;
        for (const std::string& name : FolderNames(folder))
            if (name.find('~') == std::string::npos)
                names.push_back(name);
        return names;
    };
    auto cancelAndTime = [&](HWND progress, const Case& c) {
        Sleep(1000 + c.jobMilliseconds);
        UI_CHECK(FindProcessWindow("Progress") != nullptr, "%s: the job ended before the cancel", c.what);
        Screenshot(std::string("before-cancel-") + (c.what[0] == 'a' ? "document" : "cube"));
        const std::vector<std::string> before = finished();
        const DWORD clicked = GetTickCount();
        RealClickItem(progress, 2);
        WaitFor([&] { return FindProcessWindow("Progress") == nullptr; }, 120000);
        const DWORD took = GetTickCount() - clicked;
        Note("%s: the job ended %lu ms after the click, %zu files finished before it", c.what, took, before.size());
        UI_CHECK(took <= 1000, "%s: the job ended %lu ms after the click", c.what, took);
        const std::vector<std::string> after = FolderNames(folder);
        UI_CHECK(after == before, "%s: the folder holds %zu files after the cancel, %zu finished before it", c.what,
                 after.size(), before.size());
        for (const std::string& name : before)
            std::filesystem::remove(folder / name);
    };
    const Case document{"a 10000 x 5000 document", 3000};
    if (HWND progress = StartSizedExport(run, dialog, "10000", "5000", folder / "big.psd"))
        cancelAndTime(progress, document);
    const Case cube{"the first face of a 4000 cube map", 300};
    if (HWND progress = StartCubeMapExport(run, dialog, "4000", folder / "sky.psd"))
        cancelAndTime(progress, cube);
    UI_CHECK(FindProcessWindow("Export failed") == nullptr, "a cancel was reported as a failure");
    Click(dialog, kIdOk);
    UI_CHECK(run.Finish() == 0, "the run did not end with OK");
}

// A path of 266 characters typed into a save dialog: refused with a message, the dialog stays
// open for another name, and the host lives on.
void ScenarioLongPath()
{
    DialogRun run(gModulePath, LoadImage());
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    HWND cube = OpenOptions(run, dialog, kIdCubeMap, "Cube map");
    if (!cube)
        return;
    TypeIntoFocused(cube, 3, "64");
    PressOk(cube);
    HWND save = run.WaitForWindow("Save a PSD file", 10000);
    UI_CHECK(save != nullptr, "no save dialog");
    if (!save)
        return;
    // The whole path typed, then a name alone that the dialog's folder makes as long.
    const std::string prefix = WindowsPathOf(std::filesystem::path(gWorkFolder)) + "\\";
    const std::string path = prefix + std::string(266 - prefix.size() - 4, 'q') + ".psd";
    UI_CHECK(path.size() == 266, "the path has %zu characters", path.size());
    ChooseInFileDialog(save, path);
    HWND refused = run.WaitForWindow("Path refused", 10000);
    UI_CHECK(refused != nullptr, "no message for a path of 266 characters");
    if (refused) {
        const std::string text = ItemText(refused, 100);
        const std::string why = ItemText(refused, 101);
        Note("%s | %s", text.c_str(), why.c_str());
        UI_CHECK(text.rfind("The path \"" + path.substr(0, 30), 0) == 0 && text.find("...") != std::string::npos,
                 "the message reads %s", text.c_str());
        UI_CHECK(why == SystemText(ERROR_FILENAME_EXCED_RANGE), "the reason reads \"%s\"", why.c_str());
        Screenshot("refused");
        PostMessageA(refused, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(refused, IDOK)));
        WaitFor([&] { return FindProcessWindow("Path refused") == nullptr; }, 5000);
    }
    Sleep(300);
    // A name that fits alone but not in the dialog's folder.
    char shownFolder[MAX_PATH] = "";
    SendMessageA(save, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(shownFolder));
    const size_t nameLength = 262 - std::strlen(shownFolder) - 1;
    Note("the dialog shows %s; a name of %zu characters", shownFolder, nameLength);
    ChooseInFileDialog(save, std::string(nameLength - 4, 'r') + ".psd");
    refused = run.WaitForWindow("Path refused", 10000);
    UI_CHECK(refused != nullptr, "no message for a name that the folder makes 262 characters long");
    if (refused) {
        PostMessageA(refused, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(refused, IDOK)));
        WaitFor([&] { return FindProcessWindow("Path refused") == nullptr; }, 5000);
    }
    Sleep(300);
    UI_CHECK(FindProcessWindow("Save a PSD file") != nullptr, "the save dialog closed");
    CancelSaveDialog(run, "Save a PSD file");
    UI_CHECK(FolderNames(gWorkFolder).size() <= 2, "something was written");  // the request and screenshot
    Click(dialog, kIdOk);
    UI_CHECK(run.Finish() == 0, "the run did not end with OK");
}

// The keys a run recorded, one KEY=VALUE a line in replay.keys, for the harness to play on Linux.
void WriteReplayKeys(const std::vector<DescriptorItem>& recorded)
{
    FILE* keys = _wfopen((std::filesystem::path(gWorkFolder) / "replay.keys").c_str(), L"wb");
    if (!keys)
        return;
    for (const DescriptorItem& item : recorded)
        std::fprintf(keys, "%s\n", HostKeyFormatItem(item).c_str());
    std::fclose(keys);
}

// A backdrop colour chosen in the system's colour chooser, recorded at OK and played back: the
// document's corners outside the map show exactly the colour chosen, and the harness renders the
// recorded keys with the Linux host and compares the same corners exactly.
void ScenarioColours()
{
    HostConfig config;
    config.colorServices = false;  // the system's chooser, loaded at run time
    DialogRun run(gModulePath, LoadImage(), {}, config);
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    ChooseListItem(dialog, kIdOutputList, OutputProjectionIndex("Mollweide") - 1);
    const int chosen[3] = {255, 200, 100};
    PostClick(dialog, kIdBackdropColor);
    HWND chooser = run.WaitForWindow("Color", 10000);
    UI_CHECK(chooser != nullptr, "no colour chooser");
    if (!chooser)
        return;
    // The chooser's red, green and blue fields.
    for (int k = 0; k < 3; ++k)
        SetDlgItemTextA(chooser, 706 + k, std::to_string(chosen[k]).c_str());
    Screenshot("chooser");
    PressOk(chooser);
    UI_CHECK(WaitFor([&] { return FindProcessWindow("Color") == nullptr; }, 5000), "the chooser stays");
    Click(dialog, kIdOk);
    UI_CHECK(run.Finish() == 0, "the run did not end with OK");
    std::vector<DescriptorItem> recorded;
    UI_CHECK(run.Session().GetDescriptor(&recorded), "nothing recorded");
    const HostDocument& doc = run.Session().Document();
    for (int k = 0; k < 3; ++k)
        UI_CHECK(HostDocumentGetSample(doc, 0, 0, k) == chosen[k], "the corner's channel %d is %g, chosen %d", k,
                 HostDocumentGetSample(doc, 0, 0, k), chosen[k]);
    WriteReplayKeys(recorded);
    FILE* colour = _wfopen((std::filesystem::path(gWorkFolder) / "chosen.txt").c_str(), L"wb");
    std::fprintf(colour, "%d %d %d\n", chosen[0], chosen[1], chosen[2]);
    std::fclose(colour);
    std::string error;
    UI_CHECK(HostImageWrite(doc, (std::filesystem::path(gWorkFolder) / "dialog.ppm").string(), "x.ppm", &error),
             "cannot write the document: %s", error.c_str());
}

// One brick colour box ticked: the LDraw model holds parts of that colour only, in the LDraw
// colour the box's colour has (white 15, black 0).
void ScenarioLDrawColour()
{
    DialogRun run(gModulePath, LoadImage());
    HWND dialog = run.WaitForDialog();
    if (!dialog)
        return;
    const std::filesystem::path folder = std::filesystem::path(gWorkFolder) / "exports";
    std::filesystem::create_directories(folder);
    struct Case {
        int box;
        const char* name;
        int ldraw;
    };
    for (const Case& c : {Case{15, "white", 15}, Case{11, "black", 0}}) {
        HWND bricks = OpenOptions(run, dialog, kIdBrickSphere, "Brick sphere");
        if (!bricks)
            return;
        TypeIntoFocused(bricks, 3, "12");
        for (int box = 11; box <= 22; ++box)
            CheckDlgButton(bricks, box, box == c.box ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(bricks, 8, BST_UNCHECKED);
        CheckDlgButton(bricks, 9, BST_UNCHECKED);
        CheckDlgButton(bricks, 10, BST_CHECKED);
        Screenshot(std::string("boxes-") + c.name);
        PressOk(bricks);
        HWND save = run.WaitForWindow("Save an LDRAW file", 10000);
        UI_CHECK(save != nullptr, "no save dialog for the LDraw file");
        if (!save)
            return;
        const std::filesystem::path model = folder / (std::string(c.name) + ".ldr");
        ChooseInFileDialog(save, model.string());
        UI_CHECK(WaitFor([&] { return std::filesystem::exists(model); }, 30000), "no model written");
        Sleep(300);
        std::map<int, int> colours;
        FILE* f = _wfopen(model.c_str(), L"rb");
        char line[256];
        while (f && std::fgets(line, sizeof line, f)) {
            int code = 0;
            if (std::sscanf(line, "1 %d", &code) == 1)
                ++colours[code];
        }
        if (f)
            std::fclose(f);
        std::string found;
        for (const auto& [code, n] : colours)
            found += std::to_string(n) + " of colour " + std::to_string(code) + "; ";
        Note("%s box: %s", c.name, found.c_str());
        UI_CHECK(colours.size() == 1 && colours.count(c.ldraw) && colours[c.ldraw] > 100,
                 "the %s box gave %s", c.name, found.c_str());
    }
    Click(dialog, kIdOk);
    run.Finish();
}

// The loaded picture at 400 x 200, nearest pixels: small enough that the preview shows all of it
// at 100 %, and of 200 rows, so that a host that signs "8BIM" is shown them whole (the 32-bit
// preview is drawn after every hundredth row for it).
HostDocument SmallDocument()
{
    const HostDocument image = LoadImage();
    HostDocument doc;
    HostDocumentCreate(&doc, 400, 200, image.colorPlanes, false, image.depth);
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x)
            for (int32_t p = 0; p < doc.colorPlanes; ++p)
                HostDocumentSetSample(&doc, x, y, p,
                                      HostDocumentGetSample(image, x * image.width / doc.width,
                                                            y * image.height / doc.height, p));
    return doc;
}

// The preview the host was last asked to show, once a render that asks the host for its rows
// after the first `advances` has ended: false when none started within the time limit.
bool ShownPreview(DialogRun& run, HWND dialog, int32_t advances, std::vector<uint8_t>* pixels, VRect* rect)
{
    if (!WaitFor([&] { return run.Session().Counters().advanceStateCalls > advances; }, 60000))
        return false;
    // The preview renders on the dialog's thread: a message sent there is answered once it ends.
    DWORD_PTR reply = 0;
    SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &reply);
    if (run.Session().DisplayLog().empty())
        return false;
    const DisplayCall& last = run.Session().DisplayLog().back();
    *pixels = last.pixels;
    *rect = last.srcRect;
    return true;
}

// The process's current folder, read whole.
std::wstring CurrentFolderNow()
{
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    const DWORD length = size > 0 ? GetCurrentDirectoryW(size, folder.data()) : 0;
    folder.resize(length < size ? length : 0);
    return folder;
}

std::string Utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// The process's current folder is the one it was before a file dialog. The module puts it back
// on the dialog's thread once the dialog has ended, a moment after its window has gone. A folder
// that moved is put back here, so that the next dialog is judged by itself.
void CheckFolderKept(const std::wstring& start, const char* after)
{
    std::wstring now;
    WaitFor([&] { return (now = CurrentFolderNow()) == start; }, 3000);
    UI_CHECK(now == start, "after %s the current folder is %s, where it was %s", after, Utf8(now).c_str(),
             Utf8(start).c_str());
    if (now != start)
        SetCurrentDirectoryW(start.c_str());
}

// A file dialog opened by a button of the main dialog, made to browse into the other folder
// (its name and OK), then cancelled.
void CancelAfterBrowsing(DialogRun& run, HWND dialog, int button, const char* title, const std::filesystem::path& other)
{
    PostClick(dialog, button);
    HWND files = run.WaitForWindow(title, 20000);
    UI_CHECK(files != nullptr, "no \"%s\" dialog", title);
    if (!files)
        return;
    ChooseInFileDialog(files, other.string());
    char shown[MAX_PATH] = "";
    UI_CHECK(WaitFor(
                 [&] {
                     SendMessageA(files, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(shown));
                     return lstrcmpiA(shown, other.string().c_str()) == 0;
                 },
                 10000),
             "the \"%s\" dialog shows %s, not the other folder", title, shown);
    PostMessageA(files, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(files, IDCANCEL)));
    UI_CHECK(WaitFor([&] { return FindProcessWindow(title) == nullptr; }, 10000), "the \"%s\" dialog stays", title);
}

// A settings file saved into another folder and opened from there, and the source folder's
// dialog cancelled after it browsed into that folder: after each, the process's current folder
// is the one it was.
void CheckFileDialogsKeepFolder(DialogRun& run, HWND dialog, const std::wstring& start,
                                const std::filesystem::path& other)
{
    const std::filesystem::path preset = other / "kept folder.r2u";
    TypeText(dialog, kIdLatitudeField, "-12.5");
    PostClick(dialog, kIdSave);
    HWND save = run.WaitForWindow("Save a settings file", 20000);
    UI_CHECK(save != nullptr && ChooseInFileDialog(save, preset.string()), "no save dialog for the settings");
    UI_CHECK(WaitFor([&] { return std::filesystem::exists(preset); }, 20000), "no settings file was written");
    CheckFolderKept(start, "a settings file saved into another folder");

    TypeText(dialog, kIdLatitudeField, "0");
    PostClick(dialog, kIdLoad);
    HWND open = run.WaitForWindow("Open a settings file", 20000);
    UI_CHECK(open != nullptr && ChooseInFileDialog(open, preset.string()), "no open dialog for the settings");
    UI_CHECK(WaitFor([&] { return ItemText(dialog, kIdLatitudeField) == "-12.5"; }, 20000),
             "the settings file was not opened: the latitude reads %s", ItemText(dialog, kIdLatitudeField).c_str());
    CheckFolderKept(start, "a settings file opened from another folder");

    CancelAfterBrowsing(run, dialog, kIdPresetsPage, "Choose any file in the source folder", other);
    CheckFolderKept(start, "the source folder's dialog cancelled in another folder");
}

// tarvola-host.exe started in a folder of its own with relative names: its dialog's export is
// saved into a folder below that one, then OK writes the result at the relative name given, in
// the start folder, and the run ends well.
void CheckHostWritesWhereNamed(const HostDocument& document, DWORD milliseconds)
{
    UI_CHECK(!gHostPath.empty(), "no stand-in host was given (--host)");
    if (gHostPath.empty())
        return;
    const std::filesystem::path start = std::filesystem::path(gWorkFolder) / "host-run";
    const std::filesystem::path other = start / "other";
    std::filesystem::create_directories(other);
    std::string error;
    UI_CHECK(HostImageWrite(document, (start / "in.ppm").string(), "x.ppm", &error), "cannot write in.ppm: %s",
             error.c_str());
    std::string command = "\"" + gHostPath + "\" --module \"" + gModulePath + "\" --dialog in.ppm out.ppm";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, start.string().c_str(),
                        &startup, &child)) {
        Fail("cannot start %s: %lu", command.c_str(), GetLastError());
        return;
    }
    // A window of the host, not waited for once the host has ended.
    auto childWindow = [&](const char* title, int waitMilliseconds) {
        HWND found = nullptr;
        WaitFor(
            [&] {
                return (found = FindProcessWindow(title, child.dwProcessId)) != nullptr ||
                       WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0;
            },
            waitMilliseconds);
        return found;
    };
    HWND dialog = childWindow("Tarvola 2", 120000);
    UI_CHECK(dialog != nullptr, "the host showed no dialog");
    if (dialog) {
        PostClick(dialog, kIdPsdWithSize);
        HWND psd = childWindow("Export PSD image", 20000);
        UI_CHECK(psd != nullptr, "the host's dialog opened no export options");
        if (psd) {
            SendMessageA(GetDlgItem(psd, 10), BM_CLICK, 0, 0);
            PressOk(psd);
            HWND save = childWindow("Save a PSD file", 20000);
            UI_CHECK(save != nullptr && ChooseInFileDialog(save, (other / "view.psd").string()),
                     "the host's dialog showed no save dialog");
            UI_CHECK(WaitFor(
                         [&] {
                             return std::filesystem::exists(other / "view.psd") &&
                                    FindProcessWindow("Progress", child.dwProcessId) == nullptr;
                         },
                         120000),
                     "the host's export was not written");
        }
        PostClick(dialog, kIdOk);
    }
    if (WaitForSingleObject(child.hProcess, milliseconds) != WAIT_OBJECT_0) {
        Fail("the host had not ended %lu s after its start", milliseconds / 1000);
        TerminateProcess(child.hProcess, 99);
        WaitForSingleObject(child.hProcess, 10000);
    }
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    UI_CHECK(code == 0, "the host ended with %lu", code);
    HostDocument written;
    const bool read = HostImageRead((start / "out.ppm").string(), &written, &error);
    UI_CHECK(read, "OK's result is not at out.ppm in the start folder: %s", error.c_str());
    UI_CHECK(!read || (written.width == document.width && written.height == document.height),
             "OK's result is %d x %d, the document %d x %d", written.width, written.height, document.width,
             document.height);
    UI_CHECK(!std::filesystem::exists(other / "out.ppm"), "OK's result went to the export's folder");
    UI_CHECK(CountUnfinished(start) == 0, "the host left an unfinished file");
    if (read)
        Note("OK's %d x %d result is at out.ppm in the folder the host started in", written.width, written.height);
}

// The 32-bit module as hosts of its kind play it, row by row in their continue calls: its dialog
// offers the outputs 1 to 295; the preview, which the host draws from its own output rows,
// follows a typed latitude; an export of that view is written for the harness to read back; OK
// renders what the preview showed; and a second run's Cancel leaves the document as it was. Its
// file dialogs leave the process's current folder where it was (the export, and in the second
// run a settings file saved and opened and a cancelled dialog), and tarvola-host.exe started
// with relative names writes OK's result where it was named after an export elsewhere. The
// harness compares the export with the OK document and replays the recorded keys on Linux.
void ScenarioModule32()
{
    const HostDocument original = SmallDocument();
    const std::wstring start = CurrentFolderNow();
    const std::vector<DescriptorItem> identity = {
        DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), kSettingsVersion),
        DescriptorItemEnumerated(MakeFourCC('T', 'o', 'k', 'y'), kEnumOutputType, MakeFourCC('T', 'o', '0', '1')),
        DescriptorItemInteger(MakeFourCC('0', '0', '3', '2'), 3), FloatKey("0034", 0.0), FloatKey("0035", 0.0),
        FloatKey("0036", 0.0)};
    {
        DialogRun run(gModulePath, original, identity);
        HWND dialog = run.WaitForDialog();
        if (!dialog)
            return;
        HWND list = GetDlgItem(dialog, kIdOutputList);
        const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
        char last[128] = "";
        if (count > 0 && SendMessageA(list, CB_GETLBTEXTLEN, WPARAM(count - 1), 0) < LRESULT(sizeof last))
            SendMessageA(list, CB_GETLBTEXT, WPARAM(count - 1), reinterpret_cast<LPARAM>(last));
        UI_CHECK(count == 295 && std::strcmp(last, "squirclecube") == 0,
                 "the output list holds %ld items, the last \"%s\"", long(count), last);

        // The first preview shows the document as it is; the one after the typed latitude, the
        // turned view, which OK must then give.
        std::vector<uint8_t> after;
        VRect shownAfter{};
        UI_CHECK(ShownPreview(run, dialog, 0, &after, &shownAfter), "no preview was drawn");
        Screenshot("opened");
        const int32_t advances = run.Session().Counters().advanceStateCalls;
        TypeText(dialog, kIdLatitudeField, "30");
        UI_CHECK(ShownPreview(run, dialog, advances, &after, &shownAfter), "no preview after the latitude was typed");
        Screenshot("latitude");

        const std::filesystem::path folder = std::filesystem::path(gWorkFolder) / "exports";
        std::filesystem::create_directories(folder);
        if (StartSizedExport(run, dialog, "400", "200", folder / "view.psd"))
            UI_CHECK(WaitFor([&] { return FindProcessWindow("Progress") == nullptr; }, 120000), "the export stays");
        UI_CHECK(std::filesystem::exists(folder / "view.psd"), "no export was written");
        CheckFolderKept(start, "an export saved into another folder");

        Click(dialog, kIdOk);
        UI_CHECK(run.Finish() == 0, "OK did not end the run");
        const HostDocument& ok = run.Session().Document();
        // The preview at 100 % shows the document's every pixel: OK must give those.
        const int32_t planes = ok.colorPlanes;
        const int32_t w = shownAfter.right - shownAfter.left, h = shownAfter.bottom - shownAfter.top;
        UI_CHECK(w == ok.width && h == ok.height && after.size() == size_t(w) * size_t(h) * size_t(planes),
                 "the preview showed %d x %d pixels of the %d x %d document", w, h, ok.width, ok.height);
        if (w == ok.width && h == ok.height && after.size() == size_t(w) * size_t(h) * size_t(planes)) {
            int differ = 0;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    for (int32_t p = 0; p < planes; ++p)
                        differ += after[(size_t(y) * size_t(w) + size_t(x)) * size_t(planes) + size_t(p)] !=
                                  HostDocumentGetSample(ok, x, y, p);
            UI_CHECK(differ == 0, "%d values of the OK document differ from the preview's", differ);
        }
        UI_CHECK(ok.pixels != original.pixels, "neither the preview nor OK followed the latitude");
        std::vector<DescriptorItem> recorded;
        UI_CHECK(run.Session().GetDescriptor(&recorded), "nothing recorded");
        WriteReplayKeys(recorded);
        std::string error;
        UI_CHECK(HostImageWrite(original, (std::filesystem::path(gWorkFolder) / "source.ppm").string(), "x.ppm", &error) &&
                     HostImageWrite(ok, (std::filesystem::path(gWorkFolder) / "ok.ppm").string(), "x.ppm", &error),
                 "cannot write the documents: %s", error.c_str());
    }
    {
        DialogRun run(gModulePath, original, identity);
        HWND dialog = run.WaitForDialog();
        if (!dialog)
            return;
        std::vector<uint8_t> pixels;
        VRect rect{};
        UI_CHECK(ShownPreview(run, dialog, 0, &pixels, &rect), "no preview was drawn");
        const int32_t advances = run.Session().Counters().advanceStateCalls;
        TypeText(dialog, kIdLatitudeField, "60");
        UI_CHECK(ShownPreview(run, dialog, advances, &pixels, &rect), "no preview after the latitude was typed");
        CheckFileDialogsKeepFolder(run, dialog, start, std::filesystem::path(gWorkFolder) / "exports");
        Click(dialog, kIdCancel);
        const OSErr result = run.Finish();
        UI_CHECK(result == -128, "Cancel ended the run with %d", result);
        UI_CHECK(run.Session().Document().pixels == original.pixels, "Cancel changed the document");
    }
    CheckHostWritesWhereNamed(original, 300000);
}

// The module's file dialogs leave the process's current folder as they found it, whether a file
// was chosen or not: an export saved into another folder, a settings file saved there and opened
// from there, the source folder's dialog cancelled there. The stand-in host, which names its
// files relative to its current folder, then writes OK's result where it was named.
void ScenarioCurrentFolder()
{
    const HostDocument document = SmallDocument();
    {
        DialogRun run(gModulePath, document);
        HWND dialog = run.WaitForDialog();
        if (!dialog)
            return;
        const std::wstring start = CurrentFolderNow();
        const std::filesystem::path other = std::filesystem::path(gWorkFolder) / "other";
        std::filesystem::create_directories(other);
        if (StartSizedExport(run, dialog, "64", "32", other / "view.psd"))
            UI_CHECK(WaitFor([&] { return FindProcessWindow("Progress") == nullptr; }, 60000), "the export stays");
        UI_CHECK(std::filesystem::exists(other / "view.psd"), "no export was written");
        CheckFolderKept(start, "an export saved into another folder");
        CheckFileDialogsKeepFolder(run, dialog, start, other);

        // A current folder longer than the 260 characters of a path buffer is kept whole.
        std::wstring deep = L"\\\\?\\" + start;
        for (wchar_t letter : {L'p', L'q', L'r', L's'}) {
            deep += L"\\" + std::wstring(70, letter);
            CreateDirectoryW(deep.c_str(), nullptr);
        }
        deep.erase(0, 4);
        if (SetCurrentDirectoryW(deep.c_str()) && CurrentFolderNow() == deep) {
            Note("the current folder has %zu characters", deep.size());
            CancelAfterBrowsing(run, dialog, kIdLoad, "Open a settings file", other);
            CheckFolderKept(deep, "an open dialog cancelled in another folder, from a long current folder");
            SetCurrentDirectoryW(start.c_str());
        } else {
            Fail("the current folder cannot be set to one of %zu characters: %lu", deep.size(), GetLastError());
        }
        Click(dialog, kIdOk);
        UI_CHECK(run.Finish() == 0, "the run did not end with OK");
    }
    CheckHostWritesWhereNamed(document, 120000);
}

const std::map<std::string, void (*)()> kScenarios = {
    {"options", ScenarioOptions}, {"dialog-gdi", ScenarioDialogGdi}, {"refusals", ScenarioRefusals},
    {"layout", ScenarioLayout}, {"typing", ScenarioTyping}, {"keys", ScenarioKeys},
    {"timer", ScenarioTimer},   {"drag", ScenarioDrag},     {"undo-dots", ScenarioUndoAndDots},
    {"presets", ScenarioPresets}, {"export", ScenarioExport}, {"popup-escape", ScenarioPopupEscape},
    {"failures", ScenarioFailures}, {"cancel", ScenarioCancel}, {"long-path", ScenarioLongPath},
    {"colours", ScenarioColours}, {"ldraw-colour", ScenarioLDrawColour}, {"module32", ScenarioModule32},
    {"current-folder", ScenarioCurrentFolder},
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
        else if (arg == "--host" && i + 1 < argc)
            gHostPath = argv[++i];
        else if (arg == "--workdir" && i + 1 < argc)
            gWorkFolder = argv[++i];
        else if (arg == "--readonly" && i + 1 < argc)
            gReadOnlyFolder = argv[++i];
        else if (arg == "--small" && i + 1 < argc)
            gSmallFolder = argv[++i];
        else
            gScenario = arg;
    }
    const auto scenario = kScenarios.find(gScenario);
    if (scenario == kScenarios.end() || gModulePath.empty() || gImagePath.empty() || gWorkFolder.empty()) {
        std::fprintf(stderr, "usage: tarvola-dialog-test --module PATH --image PPM --workdir DIR [--host EXE] SCENARIO\n");
        return 100;
    }
    scenario->second();
    if (gFailures == 0)
        std::printf("ok %s\n", gScenario.c_str());
    std::fflush(stdout);
    return gFailures < 99 ? gFailures : 99;
}
