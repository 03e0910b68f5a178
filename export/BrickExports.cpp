// The brick sphere's plan pictures, colour counts, statistics page and LDraw model.
#include "export/BrickExports.h"

#include <cstdio>
#include <cstring>

#include "base/TexelAccess.h"
#include "export/DateText.h"
#include "export/ExportDescriptor.h"
#include "export/ExportReport.h"
#include "host/BrickGrid.h"
#include "host/FilePrimitives.h"
#include "host/HostAccess.h"
#include "host/SettingsRecord.h"
#include "host/TempStores.h"
#include "host/WorkState.h"

namespace {

// Cells are 10 pixels square but placed every 9 pixels, so cell x spans pixels 9x to 9x + 9. Cell
// 2 covers 18 to 27 and cell 3 covers 27 to 36, which means nx cells need 9 * nx + 1 pixels. Empty
// cells get a grey border of level 230.
constexpr int32_t kPlanCellStep = 9;   // neighbouring cells share their border line
constexpr int32_t kPlanCellSide = 10;
constexpr int32_t kPlanEmptyBorder = 230;
constexpr int32_t kLDrawStud = 20;     // LDraw units across one stud
constexpr const char kCrLf[] = "\r\n";
constexpr const char kPageBreak[] = "<br>\r";

// One plan pixel in the image's own format, from 8-bit channels; a 16-bit channel takes the level
// nearest the 8-bit one (0..255 to 0..32768), so that an odd channel does not lose a level.
void PutPlanPixel(TiledImage* image, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b)
{
    // For 16 bits, 255 becomes (255 * 32768 + 127) / 255 = 32768 and 128 becomes 4194431 / 255 =
    // 16448. Alpha is each format's full value. Float bits travel through the uint32 channels by
    // memcpy.
    const int32_t rgb[3] = {r, g, b};
    uint32_t c[4];
    switch (image->pixelFormat) {
    case kPixelRgba16:
        for (int32_t i = 0; i < 3; ++i)
            c[i] = uint32_t((rgb[i] * 32768 + 127) / 255);
        c[3] = 32768u;
        break;
    case kPixelRgbaFloat:
        for (int32_t i = 0; i < 3; ++i) {
            const float f = float(rgb[i]) / 255.0f;
            std::memcpy(&c[i], &f, sizeof f);
        }
        {
            const float one = 1.0f;
            std::memcpy(&c[3], &one, sizeof one);
        }
        break;
    default:
        for (int32_t i = 0; i < 3; ++i)
            c[i] = uint32_t(rgb[i]);
        c[3] = 255u;
        break;
    }
    TiledImagePutPixel(x, y, image, 0, c[0], c[1], c[2], c[3]);
}

// Builds a grid from the settings, turned by the settings' view; false without cells.
bool BuildGridFromSettings(BrickGrid* grid, WorkState* state)
{
    // A null cells pointer returns false before any rotation. Callers free the grid either way.
    BrickGridInit(grid, state, gSettings->brickLayers, uint8_t(gSettings->brickPlates ? 1 : 0),
                  uint8_t(gSettings->brickDiffusion ? 1 : 0), gSettings->brickColorset);
    if (!grid->cells)
        return false;
    ViewRotation rotation;
    BuildViewRotationDegrees(gSettings->longitude, gSettings->latitude, gSettings->spin, &rotation);
    BuildBrickGrid(grid, state, rotation);
    return true;
}

void WriteText(FileHandle* file, const char* text)
{
    FileWriteCString(file, text);
}

// The files are written beside their target and put in its place only when every write
// succeeded, so that a full disk leaves the old file, or none, rather than half of one: 0, or
// -20 when anything failed.
OSErr FinishTextFile(FileHandle* file, const char* target)
{
    return ExportFileFinish(file, target);
}

}  // namespace

OSErr RenderSpherePlanLayer(WorkState* state, TiledImage* image, int32_t n, uint8_t* cancel,
                            ExportDescriptor* descriptor)
{
    // A missing image or descriptor draws nothing and still returns 0.
    if (!image || !descriptor)
        return 0;
    BrickGrid* grid = &descriptor->brickGrid;
    // n counts from 1: layer 1 builds the grid into the descriptor, and later layers reuse it.
    if (n == 1 && !BuildGridFromSettings(grid, state))
        return kMemFullErr;
    // A layer drawn without a model would leave the picture as the allocator made it.
    if (!grid->cells)
        return kMemFullErr;
    DrawBrickPlanLayer(grid, image, n - 1);
    // An abort only sets the flag; the layer is already drawn and 0 is still returned.
    if (cancel && HostTestAbort())
        *cancel = 1;
    // After the last layer, the counts are kept in the work buffer, so the statistics page needs
    // no rebuild. The grid is then freed, and any later call finds no cells and returns
    // kMemFullErr.
    if (n >= descriptor->layerCount) {
        if (state && state->workBuffer)
            CountBrickColours(grid, &state->workBuffer->brickCounts);
        BrickGridFree(grid);
    }
    return 0;
}

void DrawBrickPlanCell(const BrickGrid* grid, TiledImage* image, int32_t x, int32_t y, int32_t z, int32_t pass)
{
    // Pass 0 draws every cell as empty, with a 230 border, and pass 1 redraws only filled cells.
    // Because borders overlap, a filled cell's black border wins over the grey border of an empty
    // neighbour.
    const int32_t c = pass == 0 ? int32_t(kBrickEmpty) : BrickCellColour(grid, x, y, z);
    if (pass != 0 && c == kBrickEmpty)
        return;
    // A filled cell without the visible flag gets a black 2x2 dot at pixels 4 and 5 in both
    // directions.
    const bool hidden = c != kBrickEmpty && !(BrickCellFlags(grid, x, y, z) & kBrickFlagVisible);
    int32_t r, g, b;
    BrickPlanPaletteColour(c, &r, &g, &b);
    const int32_t border = c != kBrickEmpty ? 0 : kPlanEmptyBorder;
    for (int32_t j = 0; j < kPlanCellSide; ++j) {
        for (int32_t i = 0; i < kPlanCellSide; ++i) {
            const bool onBorder = i == 0 || j == 0 || i == kPlanCellSide - 1 || j == kPlanCellSide - 1;
            const bool onDot = hidden && (i == 4 || i == 5) && (j == 4 || j == 5);
            const int32_t px = kPlanCellStep * x + i, py = kPlanCellStep * y + j;
            if (onBorder)
                PutPlanPixel(image, px, py, border, border, border);
            else if (onDot)
                PutPlanPixel(image, px, py, 0, 0, 0);
            else
                PutPlanPixel(image, px, py, r, g, b);
        }
    }
}

void DrawBrickPlanLayer(const BrickGrid* grid, TiledImage* image, int32_t z)
{
    // Every cell of the layer takes pass 0 before any cell takes pass 1, which the shared borders
    // need.
    for (int32_t pass = 0; pass < 2; ++pass)
        for (int32_t y = 0; y < grid->ny; ++y)
            for (int32_t x = 0; x < grid->nx; ++x)
                DrawBrickPlanCell(grid, image, x, y, z, pass);
}

void CountBrickColours(const BrickGrid* grid, BrickColourCounts* counts)
{
    std::memset(counts->totals, 0, sizeof counts->totals);
    std::memset(counts->visible, 0, sizeof counts->visible);
    for (int32_t z = 0; z < grid->nz; ++z) {
        for (int32_t y = 0; y < grid->ny; ++y) {
            for (int32_t x = 0; x < grid->nx; ++x) {
                int32_t i = BrickCellColour(grid, x, y, z);
                // Colour indices above the table are counted in its last slot.
                if (i > kBrickColourCount - 1)
                    i = kBrickColourCount - 1;
                counts->totals[i] += 1;
                if (BrickCellFlags(grid, x, y, z) & kBrickFlagVisible)
                    counts->visible[i] += 1;
            }
        }
    }
    // The counted flag lets WriteSphereStatsPage use these counts instead of building a grid
    // again.
    counts->counted = 1;
}

void BrickColourCountsForget(BrickColourCounts* counts)
{
    // After this, the next statistics page counts again from the settings.
    counts->counted = 0;
}

OSErr CountBrickColoursFromSettings(WorkState* state, BrickColourCounts* counts)
{
    BrickGrid grid;
    const bool built = BuildGridFromSettings(&grid, state);
    if (built)
        CountBrickColours(&grid, counts);
    // The grid is freed whether or not it was built, and a failed build returns kMemFullErr.
    BrickGridFree(&grid);
    return built ? OSErr(0) : OSErr(kMemFullErr);
}

OSErr WriteSphereStatsPage(WorkState* state, const char* path)
{
    if (!state || !state->workBuffer)
        return kMemFullErr;
    BrickColourCounts* counts = &state->workBuffer->brickCounts;
    // Counts left from another model (a plan that failed, or none made) would describe a
    // different sphere.
    if (!counts->counted) {
        const OSErr counted = CountBrickColoursFromSettings(state, counts);
        if (counted != 0)
            return counted;
    }
    FileHandle file;
    const OSErr opened = ExportFileOpen(path, &file);
    if (opened != 0)
        return opened;
    char line[128];
    WriteText(&file, "<html><head><title>Sphere statistics</title></head><body><pre>");
    std::snprintf(line, sizeof line, "Cell count for %d-layer sphere:", int(gSettings->brickLayers));
    WriteText(&file, line);
    WriteText(&file, kPageBreak);
    WriteText(&file, "(A 2x4 brick counts as 8 cells)");
    for (int32_t k = 0; k < 3; ++k)
        WriteText(&file, kPageBreak);
    WriteText(&file, "color      total   visible");
    WriteText(&file, kPageBreak);
    WriteText(&file, kPageBreak);
    // Index 0 is not listed. Names are left-aligned in 11 columns and both counts are
    // right-aligned in 5; a 128-byte line truncates anything longer.
    for (int32_t i = 1; i < kBrickColourCount; ++i) {
        std::snprintf(line, sizeof line, "%-11s%5u     %5u", BrickColourName(i), unsigned(counts->totals[i]),
                      unsigned(counts->visible[i]));
        WriteText(&file, line);
        WriteText(&file, kPageBreak);
    }
    WriteText(&file, "</pre></body></html>");
    WriteText(&file, kPageBreak);
    // Write failures surface only here, through the finishing step.
    return FinishTextFile(&file, path);
}

OSErr ExportBrickSphereLDraw(WorkState* state, const char* path)
{
    BrickGrid grid;
    if (!BuildGridFromSettings(&grid, state)) {
        BrickGridFree(&grid);
        // A failed build returns 1 rather than kMemFullErr, after the grid is freed.
        return 1;
    }
    const OSErr result = WriteLDrawFile(&grid, path);
    BrickGridFree(&grid);
    return result;
}

OSErr WriteLDrawFile(BrickGrid* grid, const char* path)
{
    FileHandle file;
    const OSErr opened = ExportFileOpen(path, &file);
    if (opened != 0)
        return opened;
    // The layer and brick writers write through grid->file, so they work only inside this call;
    // the pointer is cleared before the local handle goes away.
    grid->file = &file;
    char date[kDateTextSize];
    FormatUtcDateText(date);
    WriteText(&file, "0 Lego sphere generated by ");
    WriteText(&file, kProductName);
    WriteText(&file, " ");
    WriteText(&file, date);
    WriteText(&file, kCrLf);
    // currentLayer counts from 1, and WriteLDrawLayer uses currentLayer - 1 as z. A final "0" line
    // closes the model.
    for (int32_t layer = 1; layer <= grid->nz; ++layer) {
        grid->currentLayer = layer;
        WriteLDrawLayer(grid);
    }
    WriteText(&file, "0");
    WriteText(&file, kCrLf);
    grid->file = nullptr;
    return FinishTextFile(&file, path);
}

void WriteLDrawLayer(BrickGrid* grid)
{
    const int32_t w = grid->nx;
    // The origins centre the model. With nx 11, nx / 2 is 5, which gives an xOrigin of -100 and a
    // zOrigin of 100, so cell 0 sits at -100 and cell 10 at 100. Both axes use nx.
    grid->xOrigin = -kLDrawStud * (w / 2);
    grid->zOrigin = kLDrawStud * (w / 2);
    grid->yOrigin = (grid->nz / 2) * grid->layerHeight;
    char line[64];
    // A STEP before every layer but the first lets viewers show one layer per build step.
    if (grid->currentLayer != 1) {
        WriteText(grid->file, "0 STEP");
        WriteText(grid->file, kCrLf);
    }
    std::snprintf(line, sizeof line, "0 Layer %d of %d", int(grid->currentLayer), int(grid->nz));
    WriteText(grid->file, line);
    WriteText(grid->file, kCrLf);
    for (int32_t y = 0; y < grid->ny; ++y)
        for (int32_t x = 0; x < w; ++x)
            WriteLDrawBrick(grid, x, y, grid->currentLayer - 1);
}

void WriteLDrawBrick(BrickGrid* grid, int32_t x, int32_t y, int32_t z)
{
    // Empty cells write nothing. Each line has the colour, the position and an identity rotation.
    // Higher layers get a smaller LDraw y, because LDraw's -Y points up. Grid row y maps to a
    // decreasing LDraw z, and the part is 3024 with plates and 3005 otherwise.
    const int32_t colour = BrickCellColour(grid, x, y, z);
    if (colour == kBrickEmpty)
        return;
    char line[96];
    std::snprintf(line, sizeof line, "1 %d %d %d %d ", int(BrickLDrawColour(colour)),
                  int(grid->xOrigin + kLDrawStud * x), int(grid->yOrigin - grid->layerHeight * z),
                  int(grid->zOrigin - kLDrawStud * y));
    WriteText(grid->file, line);
    WriteText(grid->file, grid->plates ? "1 0 0 0 1 0 0 0 1 3024.DAT" : "1 0 0 0 1 0 0 0 1 3005.DAT");
    WriteText(grid->file, kCrLf);
}
