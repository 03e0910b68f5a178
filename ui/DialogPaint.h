// The painters of the controls the main dialog draws itself: labels, sliders, memory dots, the
// memory-dot preview, the colour swatches, the settings name and the preview pane. Each takes
// its own device context and releases everything it made at once.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"
#include "ui/ControlTable.h"

struct WorkState;

// An item window's rectangle in the dialog's client pixels; false without the item.
bool GetItemRectInClient(void* window, int32_t id, ControlRect* rect);
// Remembers where the layout put every item of the dialog (a null window forgets them).
void RememberItemPlaces(void* window);
// The background under every control (WM_ERASEBKGND), white first when asked.
void PaintDialogBackground(void* window, void* deviceContext, bool fill);
void DrawDialogControl(int32_t id, void* window, WorkState* workState);
void DrawAllDialogControls(void* window, WorkState* workState);
// DrawDialogControl with the run's work state, when the window exists.
void RedrawDialogControl(void* window, int32_t id);
// WM_DRAWITEM: true for the colour swatches, which it paints.
bool DrawOwnerDrawnButton(void* window, int32_t id, const void* drawItem, WorkState* workState);
void DrawPreviewPane(WorkState* workState, void* window, bool fillSurround);
// A host pixel map centred in the pane (the pane cleared to white and framed first when asked).
void DrawPixelsInPreviewPane(void* window, const PSPixelMap* map, const VRect* source, bool clearFirst);
