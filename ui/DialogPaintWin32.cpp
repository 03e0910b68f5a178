// The main dialog's painters over GDI: text, frames, bitmaps, the controls the dialog draws
// itself, the colour swatches and the preview pane. Fonts, pens, brushes and bitmaps are made for
// one drawing and released at once.
#include <windows.h>

#include "host/HostAccess.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "ui/ControlEnabling.h"
#include "ui/ControlValues.h"
#include "ui/DialogPaint.h"
#include "ui/MemoryDots.h"
#include "ui/PreviewPane.h"
#include "ui/Swatch.h"

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kDisabledGrey = 0x8C8C8C;
constexpr COLORREF kFaceGrey = 0xDEDEDE;
constexpr COLORREF kHighlightEdge = 0xF0F0F0;
constexpr COLORREF kShadow = 0x808080;
// Height in pixels of one text line, on which text is centred vertically within its rectangle.
constexpr int32_t kLineHeight = 14;

enum TextAlign { kTextLeft = 0, kTextCentre = 1, kTextRight = 2 };

HINSTANCE Module()
{
    return static_cast<HINSTANCE>(gModuleHandle);
}

HWND Dialog(void* window)
{
    return static_cast<HWND>(window);
}

RECT ToRect(const ControlRect& r)
{
    return RECT{r.left, r.top, r.right, r.bottom};
}

// Arial at 8 points (96 dots per inch). A variable-pitch Swiss face: asking for a fixed pitch
// would let the font mapper pick a typewriter face, whose captions overflow their rectangles.
HFONT CreateDialogFont()
{
    return CreateFontA(-11, 0, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                       "Arial");
}

void DrawTextInRect(RECT r, int32_t align, const char* text, int32_t verticalOffset, COLORREF colour, HDC dc)
{
    const COLORREF oldColour = SetTextColor(dc, colour);
    // The rectangle loses two pixels at the bottom, is moved by the caller's offset, then centred
    // on one line: top 0, bottom 20 and offset -2 become -2..16, which moves down (18 − 14) / 2 =
    // 2, so the text starts at y 0.
    r.bottom -= 2;
    OffsetRect(&r, 0, verticalOffset);
    OffsetRect(&r, 0, (r.bottom - r.top - kLineHeight) / 2);
    HFONT font = CreateDialogFont();
    HGDIOBJ oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const int length = lstrlenA(text);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, length, &extent);
    // The slack is the rectangle's width less the measured text width; right alignment moves by
    // all of it and centring by half, and text wider than its rectangle gives a negative slack
    // that moves it left.
    const int32_t slack = (r.right - r.left) - extent.cx;
    if (align == kTextRight)
        OffsetRect(&r, slack, 0);
    else if (align == kTextCentre)
        OffsetRect(&r, slack / 2, 0);
    TextOutA(dc, r.left, r.top, text, length);
    // The font is deselected before it is deleted, and the device context gets back its old mode
    // and colour.
    SelectObject(dc, oldFont);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    DeleteObject(font);
}

void DrawItemLabel(void* window, int32_t id, int32_t align, const char* text, int32_t verticalOffset, bool enabled)
{
    ControlRect r;
    if (!GetItemRectInClient(window, id, &r))
        return;
    HDC dc = GetDC(Dialog(window));
    DrawTextInRect(ToRect(r), align, text, verticalOffset, enabled ? kBlack : kDisabledGrey, dc);
    ReleaseDC(Dialog(window), dc);
}

// A one-pixel frame: left and top edges in the first colour, right and bottom in the second.
void DrawBevelFrame(HDC dc, const RECT& r, COLORREF first, COLORREF second, COLORREF mask)
{
    // The mask is ANDed into both colours; every call in this file passes 0xFFFFFF, which keeps
    // them whole.
    HPEN firstPen = CreatePen(PS_SOLID, 1, first & mask);
    HGDIOBJ oldPen = SelectObject(dc, firstPen);
    MoveToEx(dc, r.left, r.bottom, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right, r.top);
    // LineTo leaves out its end point, so this one-pixel step paints the top-right corner in the
    // first colour; the second pen then draws the right and bottom edges, bottom-right corner
    // included.
    LineTo(dc, r.right, r.top + 1);
    HPEN secondPen = CreatePen(PS_SOLID, 1, second & mask);
    SelectObject(dc, secondPen);
    LineTo(dc, r.right, r.bottom);
    LineTo(dc, r.left, r.bottom);
    SelectObject(dc, oldPen);
    DeleteObject(firstPen);
    DeleteObject(secondPen);
}

void FillRectColour(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

bool BlitBitmap(HDC dc, int32_t x, int32_t y, HBITMAP bitmap, DWORD rop)
{
    if (!dc || !bitmap)
        return false;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return false;
    BITMAP info{};
    // The blit size comes from the bitmap itself, so the whole picture is copied at (x, y) with
    // the given raster operation.
    GetObjectA(bitmap, sizeof info, &info);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, rop);
    // The memory context gets its old bitmap back before it is deleted, so the caller's bitmap is
    // no longer selected into it.
    SelectObject(memory, old);
    DeleteDC(memory);
    return true;
}

// A bitmap of the module as a device-independent section: loading it copies its pixels, where a
// device bitmap would be converted pixel by pixel.
HBITMAP LoadModuleBitmap(int32_t bitmapId)
{
    return static_cast<HBITMAP>(
        LoadImageA(Module(), MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

// The bitmaps of one full repaint: each loaded once for the pass over every control and
// deleted at its end (a dozen memory dots share three pictures).
constexpr int32_t kPassBitmapLimit = 24;
// One bitmap held for the open paint pass, keyed by its resource id.
struct PassBitmap {
    int32_t id;
    HBITMAP bitmap;
};
// Filled by AcquireModuleBitmap while gPassOpen is set and emptied by EndPaintPass, which deletes
// each non-null entry.
PassBitmap gPassBitmaps[kPassBitmapLimit];
int32_t gPassBitmapCount = 0;
bool gPassOpen = false;

void BeginPaintPass()
{
    gPassOpen = true;
    gPassBitmapCount = 0;
}

void EndPaintPass()
{
    for (int32_t i = 0; i < gPassBitmapCount; ++i)
        if (gPassBitmaps[i].bitmap)
            DeleteObject(gPassBitmaps[i].bitmap);
    gPassBitmapCount = 0;
    gPassOpen = false;
}

// A bitmap for one drawing: the pass's copy during a full repaint, else a fresh one that the
// caller releases with ReleaseModuleBitmap.
HBITMAP AcquireModuleBitmap(int32_t bitmapId)
{
    // Outside a pass each drawing loads its own copy.
    if (!gPassOpen)
        return LoadModuleBitmap(bitmapId);
    for (int32_t i = 0; i < gPassBitmapCount; ++i)
        if (gPassBitmaps[i].id == bitmapId)
            return gPassBitmaps[i].bitmap;
    HBITMAP bitmap = LoadModuleBitmap(bitmapId);
    // Past the limit the bitmap is returned without being recorded; ReleaseModuleBitmap then finds
    // no entry for it and deletes it after the drawing.
    if (gPassBitmapCount < kPassBitmapLimit)
        gPassBitmaps[gPassBitmapCount++] = PassBitmap{bitmapId, bitmap};
    return bitmap;
}

void ReleaseModuleBitmap(int32_t bitmapId, HBITMAP bitmap)
{
    if (!bitmap)
        return;
    // A bitmap whose id belongs to the open pass is left for EndPaintPass to delete.
    if (gPassOpen)
        for (int32_t i = 0; i < gPassBitmapCount; ++i)
            if (gPassBitmaps[i].id == bitmapId)
                return;
    DeleteObject(bitmap);
}

// Draws a bitmap of the module at (x, y).
void DrawModuleBitmap(HDC dc, int32_t x, int32_t y, int32_t bitmapId)
{
    HBITMAP bitmap = AcquireModuleBitmap(bitmapId);
    BlitBitmap(dc, x, y, bitmap, SRCCOPY);
    ReleaseModuleBitmap(bitmapId, bitmap);
}

// The item rectangles of the dialog laid out last.
void* gPlacedDialog = nullptr;
// gPlaced[id] tells whether gPlacedRects[id] holds that item's client rectangle; both are read
// only while the window matches gPlacedDialog.
bool gPlaced[kControlIdCount];
ControlRect gPlacedRects[kControlIdCount];

void EraseItemBackground(void* window, int32_t id)
{
    ControlRect r;
    if (!GetItemRectInClient(window, id, &r))
        return;
    HBITMAP background = AcquireModuleBitmap(kBitmapBackground);
    if (!background)
        return;
    HDC dc = GetDC(Dialog(window));
    HDC memory = CreateCompatibleDC(dc);
    if (memory) {
        // The part of the background under the item: the whole picture copied at (0, 0) clipped
        // to the item gives the same pixels.
        HGDIOBJ old = SelectObject(memory, background);
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, r.left, r.top, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    ReleaseDC(Dialog(window), dc);
    ReleaseModuleBitmap(kBitmapBackground, background);
}

void DrawLabelControl(void* window, int32_t id)
{
    EraseItemBackground(window, id);
    const int32_t minimum = GetControlMinimum(id);
    // The table's minimum of a label chooses its alignment; any value other than the left and
    // right codes centres it.
    const int32_t align = minimum == kAlignLeft ? kTextLeft : minimum == kAlignRight ? kTextRight : kTextCentre;
    // An id outside the store falls back to label index 0.
    const int32_t index = id >= 0 && id < kControlIdCount ? gControlValues.labelIndex[id] : 0;
    DrawItemLabel(window, id, align, GetLabelText(index), -2, IsControlEnabled(id));
}

void DrawSettingsName(void* window)
{
    // The background is erased even when there is no settings record, leaving the item blank.
    EraseItemBackground(window, kIdSettingsName);
    ControlRect r;
    if (!GetItemRectInClient(window, kIdSettingsName, &r) || !gSettings)
        return;
    HDC dc = GetDC(Dialog(window));
    const int saved = SaveDC(dc);
    // The name is clipped to its item so a long one cannot paint over its neighbours; RestoreDC
    // removes the clip before the context is released.
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    RECT text = ToRect(r);
    text.left += 1;
    DrawTextInRect(text, kTextCentre, gSettings->settingsName, -2, kBlack, dc);
    RestoreDC(dc, saved);
    ReleaseDC(Dialog(window), dc);
}

void DrawSliderControl(void* window, int32_t id)
{
    ControlRect r;
    if (!GetItemRectInClient(window, id, &r))
        return;
    EraseItemBackground(window, id);
    HDC dc = GetDC(Dialog(window));
    const bool enabled = IsControlEnabled(id);
    const int32_t track = gControlValues.trackBitmap[id];
    // Enabled with a track id of at least 0 draws the track; enabled with a negative id leaves the
    // erased background under the knob; disabled draws a flat grey bar 11 pixels high and no knob.
    if (enabled && track >= 0) {
        DrawModuleBitmap(dc, r.left, r.top, track);
    } else if (!enabled) {
        const RECT flat{r.left, r.top, r.right - 2, r.top + 11};
        FillRectColour(dc, flat, kFaceGrey);
        DrawBevelFrame(dc, flat, kDisabledGrey, kDisabledGrey, 0xFFFFFF);
    }
    if (enabled) {
        const int32_t minimum = gControlValues.minimum[id];
        const int32_t maximum = gControlValues.maximum[id];
        const int32_t range = maximum - minimum > 1 ? maximum - minimum : 1;
        // The knob's left edge: with left 10, right 120, minimum 0, maximum 100 and value 50 it
        // lies at 11 + 50 × 95 / 100 = 58; the product is taken in 64 bits and a range under 1 is
        // raised to 1.
        const int64_t x = r.left + 1 + int64_t(gControlValues.value[id] - minimum) * (r.right - r.left - 15) / range;
        DrawModuleBitmap(dc, int32_t(x), r.top + 1, kBitmapKnob);
    }
    ReleaseDC(Dialog(window), dc);
}

void DrawMemoryDotControl(void* window, int32_t id, int32_t value)
{
    const int32_t slot = MemoryDotSlotOfControl(id);
    ControlRect r;
    if (slot < 0 || !GetItemRectInClient(window, id, &r))
        return;
    HDC dc = GetDC(Dialog(window));
    // The picture follows the slot's state, whether the slot is saved, and whether the pointer is
    // pressing the dot (the highlight bit of its stored value).
    const int32_t bitmap = MemoryDotBitmaps(gMemoryDots.state[slot], MemoryDotSaved(slot), (value & kDotHighlightBit) != 0);
    DrawModuleBitmap(dc, r.left, r.top + 2, bitmap);
    ReleaseDC(Dialog(window), dc);
}

// The frame, and inside it the thumbnail of the dot last shown, pixel for pixel.
void DrawDotPreviewControl(void* window, WorkState* workState)
{
    constexpr int32_t kInset = 4;
    constexpr int32_t kSide = 88;
    ControlRect r;
    if (!GetItemRectInClient(window, kIdDotPreview, &r))
        return;
    HDC dc = GetDC(Dialog(window));
    DrawModuleBitmap(dc, r.left, r.top, kBitmapDotFrame);
    const TiledImage* image = workState && workState->workBuffer ? workState->workBuffer->dotPreviewImage : nullptr;
    if (image && image->tiles) {
        // The Rect is built as top, left, bottom, right: a square of side kSide whose corner lies
        // kInset pixels inside the frame's top-left.
        const Rect inside{int16_t(r.top + kInset), int16_t(r.left + kInset), int16_t(r.top + kInset + kSide),
                          int16_t(r.left + kInset + kSide)};
        RenderImageToHostDisplay(dc, inside, image, 0, 0, 1, dc);
    }
    ReleaseDC(Dialog(window), dc);
}

void DrawDisabledButtonFrame(HDC dc, RECT r)
{
    DrawBevelFrame(dc, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, kDisabledGrey, kDisabledGrey, 0xFFFFFF);
    InflateRect(&r, -1, -1);
    r.right += 1;
    r.bottom += 1;
    FillRectColour(dc, r, kFaceGrey);
}

// Frames of the swatch button by its state; r is the item rectangle, inset as it is drawn.
void DrawButtonFrame(HDC dc, RECT* r, bool focused, bool pressed)
{
    auto frame = [&](COLORREF first, COLORREF second) {
        DrawBevelFrame(dc, RECT{r->left, r->top, r->right - 1, r->bottom - 1}, first, second, 0xFFFFFF);
    };
    // Each ring narrows the rectangle by one pixel: focus adds an outer black ring, a pressed
    // button shows black then shadow, and a raised one a light and black ring then a white and
    // shadow one.
    if (focused) {
        frame(kBlack, kBlack);
        InflateRect(r, -1, -1);
    }
    if (pressed) {
        frame(kBlack, kBlack);
        InflateRect(r, -1, -1);
        frame(kShadow, kShadow);
    } else {
        frame(kHighlightEdge, kBlack);
        InflateRect(r, -1, -1);
        frame(kWhite, kShadow);
    }
    InflateRect(r, -1, -1);
    // The face fills what is left inside the rings.
    RECT face = *r;
    face.right += 1;
    face.bottom += 1;
    FillRectColour(dc, face, kFaceGrey);
}

void DrawColorSwatch(HDC dc, RECT r, UINT state, RGBColor colour)
{
    const bool focused = (state & ODS_FOCUS) != 0;
    if (state & ODS_DISABLED) {
        DrawDisabledButtonFrame(dc, r);
    } else {
        RECT inner = r;
        DrawButtonFrame(dc, &inner, focused, (state & ODS_SELECTED) != 0);
    }
    RECT fill = r;
    // The colour fills the rectangle inset by 2 pixels, or by 3 when focused, inside the extra
    // black ring.
    InflateRect(&fill, focused ? -3 : -2, focused ? -3 : -2);
    fill.right += 1;
    fill.bottom += 1;
    // RGBColor channels carry 16 bits and their top 8 make the GDI colour, so 0x8000 gives 0x80.
    FillRectColour(dc, fill, RGB(colour.red >> 8, colour.green >> 8, colour.blue >> 8));
    if (focused) {
        RECT focus = r;
        // The dotted focus rectangle lies 4 pixels in, drawn over the colour.
        InflateRect(&focus, -4, -4);
        focus.right += 1;
        focus.bottom += 1;
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace

bool GetItemRectInClient(void* window, int32_t id, ControlRect* rect)
{
    // Items keep the places the layout gave them: those are remembered, since asking the window
    // system for them on every paint of every control costs more than the paint.
    if (window && window == gPlacedDialog && id >= 0 && id < kControlIdCount && gPlaced[id]) {
        *rect = gPlacedRects[id];
        return true;
    }
    HWND item = window ? GetDlgItem(Dialog(window), id) : nullptr;
    if (!item)
        return false;
    RECT r;
    GetWindowRect(item, &r);
    // The item's window rectangle, in screen coordinates, is mapped as its two corner points into
    // the dialog's client space.
    MapWindowPoints(nullptr, Dialog(window), reinterpret_cast<POINT*>(&r), 2);
    *rect = ControlRect{r.left, r.top, r.right, r.bottom};
    return true;
}

void RememberItemPlaces(void* window)
{
    // The cache is off while it is filled, so each lookup asks the window system rather than
    // reading places of an earlier layout; a null window leaves every entry unset and the cache
    // off.
    gPlacedDialog = nullptr;
    for (int32_t id = 0; id < kControlIdCount; ++id)
        gPlaced[id] = window && GetItemRectInClient(window, id, &gPlacedRects[id]);
    gPlacedDialog = window;
}

void PaintDialogBackground(void* window, void* deviceContext, bool fill)
{
    HDC dc = static_cast<HDC>(deviceContext);
    if (fill) {
        RECT client;
        GetClientRect(Dialog(window), &client);
        client.bottom += 1;
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // The background bitmap is laid at the client origin, which EraseItemBackground relies on when
    // it copies the part under an item.
    DrawModuleBitmap(dc, 0, 0, kBitmapBackground);
}

void DrawDialogControl(int32_t id, void* window, WorkState* workState)
{
    if (!window || id < 0 || id >= kControlIdCount)
        return;
    // The zoom percent item gets no painting here.
    if (id == kIdZoomPercent)
        return;
    // The settings name and the dot preview are matched by id before the control's kind is
    // consulted.
    if (id == kIdSettingsName) {
        DrawSettingsName(window);
        return;
    }
    if (id == kIdDotPreview) {
        DrawDotPreviewControl(window, workState);
        return;
    }
    switch (GetControlKind(id)) {
    case kKindSlider:
        DrawSliderControl(window, id);
        break;
    case kKindLabel:
        DrawLabelControl(window, id);
        break;
    case kKindMemoryDot:
        DrawMemoryDotControl(window, id, gControlValues.value[id]);
        break;
    default:
        break;
    }
    // A swatch goes through the same painter as WM_DRAWITEM, with a record built on a dialog
    // device context and the item's rectangle in client coordinates.
    if (id > 0 && IsColorSwatchControl(id)) {
        ControlRect r;
        HWND item = GetDlgItem(Dialog(window), id);
        if (!item || !GetItemRectInClient(window, id, &r))
            return;
        DRAWITEMSTRUCT draw{};
        draw.CtlType = ODT_BUTTON;
        draw.CtlID = UINT(id);
        draw.hwndItem = item;
        draw.hDC = GetDC(Dialog(window));
        draw.rcItem = ToRect(r);
        DrawOwnerDrawnButton(window, id, &draw, workState);
        ReleaseDC(Dialog(window), draw.hDC);
    }
}

void DrawAllDialogControls(void* window, WorkState* workState)
{
    // The pass lets controls that share a picture, such as the memory dots, load it once; every
    // cached bitmap is deleted when the loop ends.
    BeginPaintPass();
    for (int32_t id = 0; id < kControlIdCount; ++id)
        DrawDialogControl(id, window, workState);
    EndPaintPass();
}
void RedrawDialogControl(void* window, int32_t id)
{
    // No paint pass is open here, so each bitmap is loaded and deleted for this one control.
    if (window)
        DrawDialogControl(id, window, gWorkState);
}

// The window and work state are not used; the swatch colour comes from the value store.
bool DrawOwnerDrawnButton(void*, int32_t id, const void* drawItem, WorkState*)
{
    if (!IsColorSwatchControl(id) || !drawItem)
        return false;
    const DRAWITEMSTRUCT* draw = static_cast<const DRAWITEMSTRUCT*>(drawItem);
    // A record made by the dispatcher carries dialog coordinates; the system's, the button's own.
    RECT r = draw->rcItem;
    DrawColorSwatch(draw->hDC, r, draw->itemState, GetControlColor(id));
    return true;
}

void DrawPixelsInPreviewPane(void* window, const PSPixelMap* map, const VRect* source, bool clearFirst)
{
    ControlRect item;
    if (!map || !source || !GetItemRectInClient(window, kIdPreview, &item))
        return;
    HDC dc = GetDC(Dialog(window));
    RECT frame = ToRect(item);
    InflateRect(&frame, -2, -2);
    if (clearFirst) {
        FillRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HBRUSH black = CreateSolidBrush(kBlack);
        RECT outline{frame.left - 1, frame.top - 1, frame.right, frame.bottom};
        FrameRect(dc, &outline, black);
        DeleteObject(black);
    }
    int32_t left = 0;
    int32_t top = 0;
    // The image is placed in the item by the source's width and height; DisplayPixelsThroughHost
    // takes the top coordinate before the left.
    PreviewImagePlacement(item, source->right - source->left, source->bottom - source->top, &left, &top);
    DisplayPixelsThroughHost(map, source, top, left, dc);
    ReleaseDC(Dialog(window), dc);
}

void DrawPreviewPane(WorkState* workState, void* window, bool fillSurround)
{
    ControlRect item;
    if (!workState || !GetItemRectInClient(window, kIdPreview, &item))
        return;
    HDC dc = GetDC(Dialog(window));
    RECT frame = ToRect(item);
    InflateRect(&frame, -2, -2);
    HBRUSH black = CreateSolidBrush(kBlack);
    RECT outline{frame.left - 1, frame.top - 1, frame.right, frame.bottom};
    FrameRect(dc, &outline, black);
    DeleteObject(black);

    // The pass rectangle is recomputed for the current zoom divisor on every paint, so the pane
    // shows the area that scroll and zoom select.
    ComputePassRect(workState, gSettings->zoomDivisor);
    const VRect pass = workState->passRect;
    const int32_t width = pass.right - pass.left;
    const int32_t height = pass.bottom - pass.top;
    int32_t left = 0;
    int32_t top = 0;
    PreviewImagePlacement(item, width, height, &left, &top);
    // Without a planar buffer only the outline, and the white surround when asked, is drawn.
    if (workState->planarBuffer) {
        const PSPixelMap map = PlanarBufferPixelMap(pass);
        DisplayPixelsThroughHost(&map, &pass, top, left, dc);
    }
    if (fillSurround) {
        // The image rectangle is excluded from clipping so the white fill covers only the
        // surround, not the pixels just drawn; the clip belongs to this context, which is released
        // next.
        ExcludeClipRect(dc, left, top, left + width, top + height);
        FillRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ReleaseDC(Dialog(window), dc);
}
