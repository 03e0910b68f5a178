// Colour picking, settings file names, filter extensions.
#include "ui/DialogServices.h"

#include <cstring>

#include "host/HostAccess.h"
#include "host/RectColor.h"
#include "host/StringUtils.h"
#include "host/TempStores.h"
#include "ui/DialogPlatform.h"

namespace {

constexpr char kSettingsFileStem[] = "Tarvola 2 settings";

// Keeps the top byte of a 16-bit channel: 0xABCD becomes 0xAB, the 8-bit value both pickers take.
uint8_t HighByte(uint16_t channel)
{
    return uint8_t(channel >> 8);
}

}  // namespace

bool PickSwatchColor(WorkState*, const char* prompt, RGBColor* colour)
{
    if (ColorServicesProc pick = HostGetColorServices()) {
        char counted[256];
        // The prompt is cut to 255 characters and converted in place into the counted form that
        // the picker's prompt field points to.
        StrCopy(counted, prompt ? prompt : "", 255);
        CStrToPStr(counted);
        ColorServicesInfo info{};
        info.infoSize = int32_t(sizeof info);
        info.selector = kColorServicesChooseColor;
        info.sourceSpace = kColorSpaceRGB;
        info.resultSpace = kColorSpaceRGB;
        info.colorComponents[0] = HighByte(colour->red);
        info.colorComponents[1] = HighByte(colour->green);
        info.colorComponents[2] = HighByte(colour->blue);
        info.selectorParameter.pickerPrompt = reinterpret_cast<Str255*>(counted);
        // Only a pick the host reports as made is a choice; a cancelled or failed one changes
        // nothing.
        if (pick(&info) != kNoErr)
            return false;
        *colour = RGBColor{ColorChannelFrom8Bits(info.colorComponents[0]), ColorChannelFrom8Bits(info.colorComponents[1]),
                           ColorChannelFrom8Bits(info.colorComponents[2])};
        return true;
    }
    // Without a host picker, the system chooser starts from the same 8-bit colour.
    uint8_t rgb[3] = {HighByte(colour->red), HighByte(colour->green), HighByte(colour->blue)};
    if (!DlgChooseColor(rgb))
        return false;
    *colour = RGBColor{ColorChannelFrom8Bits(rgb[0]), ColorChannelFrom8Bits(rgb[1]), ColorChannelFrom8Bits(rgb[2])};
    return true;
}

void MakeSettingsFileName(char* name, int32_t capacity)
{
    const int32_t extension = int32_t(std::strlen(kPresetExtension));
    // A buffer no larger than the extension cannot hold a name plus the extension, so the name is
    // left unchanged.
    if (!name || capacity <= extension)
        return;
    if (name[0] == 0)
        StrCopy(name, kSettingsFileStem, capacity);
    PathStripExtension(name);
    // A name from a loaded preset may fill the buffer: it gives way to the extension.
    if (StrLenBounded(name) > capacity - 1 - extension)
        name[capacity - 1 - extension] = 0;
    // With capacity 20 and a 4-character extension, a name longer than 15 characters is cut at 15.
    // Then 15 + 4 + the terminator fill exactly 20.
    StrAppend(name, kPresetExtension, capacity);
}

const char* GetFilterExtension(int32_t index, const char* filters)
{
    if (!filters || index < 0)
        return nullptr;
    const char* p = filters;
    // filters is a run of NUL-terminated description and pattern strings, ended by an empty
    // string, and each pass skips one pair. For "Docs\0*.psd\0\0", index 0 yields "psd", while a
    // pattern like "*.*" gives null.
    for (int32_t pair = 0; *p; ++pair) {
        const char* pattern = p + std::strlen(p) + 1;
        if (pair == index) {
            if (std::strlen(pattern) < 2 || pattern[2] == '*')
                return nullptr;
            return pattern + 2;
        }
        p = pattern + std::strlen(pattern) + 1;
    }
    return nullptr;
}
