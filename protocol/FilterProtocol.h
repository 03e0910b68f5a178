// The filter protocol between a host and a filter module: selectors, the host's parameter
// blocks and the procedures it offers. Both the module and the stand-in host compile against
// these declarations; the layout is this project's own.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define TV_EXPORT extern "C" __declspec(dllexport)
#else
#define TV_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// ---- Basic types -----------------------------------------------------------------------------

typedef int16_t OSErr;
typedef uint8_t Boolean;
typedef uint32_t FourCC;    // four-character code, first character in the top byte
typedef int32_t Fixed;      // 16.16 fixed point
typedef char* Ptr;

// Host-owned memory handle and buffer token; their content is the host's business.
typedef struct HostHandleOpaque* Handle;
typedef struct HostBufferOpaque* BufferID;

constexpr FourCC MakeFourCC(char a, char b, char c, char d)
{
    return (FourCC(uint8_t(a)) << 24) | (FourCC(uint8_t(b)) << 16) | (FourCC(uint8_t(c)) << 8) |
           FourCC(uint8_t(d));
}

// Rectangle in the host's 16-bit fields: top, left, bottom, right.
struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
static_assert(sizeof(Rect) == 8);

// The rectangle type used throughout: top, left, bottom, right as int32.
struct VRect {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};
static_assert(sizeof(VRect) == 16);

struct Point16 {
    int16_t v;
    int16_t h;
};

struct VPoint {
    int32_t v;
    int32_t h;
};

// Colour channels 0..65535.
struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};
static_assert(sizeof(RGBColor) == 6);

// ---- Selectors, modes, cases and result codes ------------------------------------------------

enum FilterSelector : int16_t {
    kSelectorAbout = 0,
    kSelectorParameters = 1,
    kSelectorPrepare = 2,
    kSelectorStart = 3,
    kSelectorContinue = 4,
    kSelectorFinish = 5,
};

enum ImageMode : int16_t {
    kModeBitmap = 0,
    kModeGrayScale = 1,
    kModeIndexedColor = 2,
    kModeRGBColor = 3,
    kModeCMYKColor = 4,
    kModeHSLColor = 5,
    kModeHSBColor = 6,
    kModeMultichannel = 7,
    kModeDuotone = 8,
    kModeLabColor = 9,
    kModeGray16 = 10,
    kModeRGB48 = 11,
    kModeLab48 = 12,
    kModeCMYK64 = 13,
    kModeDeepMultichannel = 14,
    kModeDuotone16 = 15,
    kModeRGB96 = 16,
    kModeGray32 = 17,
};

enum FilterCase : int16_t {
    kFilterCaseUnsupported = -1,
    kFilterCaseFlatImageNoSelection = 1,
    kFilterCaseFlatImageWithSelection = 2,
    kFilterCaseFloatingSelection = 3,
    kFilterCaseEditableTransparencyNoSelection = 4,
    kFilterCaseEditableTransparencyWithSelection = 5,
    kFilterCaseProtectedTransparencyNoSelection = 6,
    kFilterCaseProtectedTransparencyWithSelection = 7,
};

// Paddings the module may request for reads outside the image.
enum : int16_t {
    kPaddingEdgeReplication = -1,
    kPaddingNone = -2,
    kPaddingErrorOutside = -3,
};

// Play information of a scripted run.
enum : int32_t {
    kPlayDontDisplay = 0,
    kPlayDisplay = 1,
    kPlaySilent = 2,
};

enum : OSErr {
    kNoErr = 0,
    kReadErr = -19,
    kWriteErr = -20,
    kFileNotFoundErr = -43,
    kMemFullErr = -108,
    kUserCanceledErr = -128,
    kMissingParameterErr = -1715,
    kFilterBadParameters = -30100,
};

// Descriptor value types.
constexpr FourCC kTypeInteger = MakeFourCC('l', 'o', 'n', 'g');
constexpr FourCC kTypeFloat = MakeFourCC('d', 'o', 'u', 'b');
constexpr FourCC kTypeBoolean = MakeFourCC('b', 'o', 'o', 'l');
constexpr FourCC kTypeEnumerated = MakeFourCC('e', 'n', 'u', 'm');
constexpr FourCC kTypeText = MakeFourCC('T', 'E', 'X', 'T');

// ---- Host procedures -------------------------------------------------------------------------

typedef Boolean (*TestAbortProc)();
typedef void (*ProgressProc)(int32_t done, int32_t total);
typedef OSErr (*AdvanceStateProc)();

typedef Handle (*NewHandleProc)(int32_t size);
typedef void (*DisposeHandleProc)(Handle h);
typedef int32_t (*GetHandleSizeProc)(Handle h);
typedef OSErr (*SetHandleSizeProc)(Handle h, int32_t newSize);
typedef Ptr (*LockHandleProc)(Handle h, Boolean moveHigh);
typedef void (*UnlockHandleProc)(Handle h);

struct HandleProcs {
    int16_t handleProcsVersion;
    int16_t numHandleProcs;
    NewHandleProc newProc;
    DisposeHandleProc disposeProc;
    GetHandleSizeProc getSizeProc;
    SetHandleSizeProc setSizeProc;
    LockHandleProc lockProc;
    UnlockHandleProc unlockProc;
};

typedef OSErr (*AllocateBufferProc)(int32_t size, BufferID* bufferID);
typedef Ptr (*LockBufferProc)(BufferID bufferID, Boolean moveHigh);
typedef void (*UnlockBufferProc)(BufferID bufferID);
typedef void (*FreeBufferProc)(BufferID bufferID);
typedef int32_t (*BufferSpaceProc)();

struct BufferProcs {
    int16_t bufferProcsVersion;
    int16_t numBufferProcs;
    AllocateBufferProc allocateProc;
    LockBufferProc lockProc;
    UnlockBufferProc unlockProc;
    FreeBufferProc freeProc;
    BufferSpaceProc spaceProc;
};

// An 8-bit pixel map the host draws into the window given by the platform context.
struct PSPixelMap {
    int32_t version;
    VRect bounds;
    int32_t imageMode;
    int32_t rowBytes;
    int32_t colBytes;
    int32_t planeBytes;
    void* baseAddr;
};

typedef OSErr (*DisplayPixelsProc)(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow,
                                   int32_t dstCol, void* platformContext);

enum : int16_t {
    kColorServicesChooseColor = 0,
};

enum : int16_t {
    kColorSpaceRGB = 0,
};

struct ColorServicesInfo {
    int32_t infoSize;
    int16_t selector;
    int16_t sourceSpace;
    int16_t resultSpace;
    Boolean resultGamutInfoValid;
    Boolean resultInGamut;
    int16_t colorComponents[4];
    const char* pickerPrompt;
};

typedef OSErr (*ColorServicesProc)(ColorServicesInfo* info);

// ---- Scripting descriptors -------------------------------------------------------------------

typedef struct ReadDescriptorOpaque* PIReadDescriptor;
typedef struct WriteDescriptorOpaque* PIWriteDescriptor;

typedef PIReadDescriptor (*OpenReadDescriptorProc)(Handle descriptor, FourCC* keyList);
typedef OSErr (*CloseReadDescriptorProc)(PIReadDescriptor token);
typedef Boolean (*GetKeyProc)(PIReadDescriptor token, FourCC* key, FourCC* type, int32_t* flags);
typedef OSErr (*GetIntegerProc)(PIReadDescriptor token, int32_t* value);
typedef OSErr (*GetFloatProc)(PIReadDescriptor token, double* value);
typedef OSErr (*GetBooleanProc)(PIReadDescriptor token, Boolean* value);
typedef OSErr (*GetEnumeratedProc)(PIReadDescriptor token, FourCC* value);
typedef OSErr (*GetTextProc)(PIReadDescriptor token, Handle* value);

struct ReadDescriptorProcs {
    int16_t readDescriptorProcsVersion;
    int16_t numReadDescriptorProcs;
    OpenReadDescriptorProc openReadDescriptorProc;
    CloseReadDescriptorProc closeReadDescriptorProc;
    GetKeyProc getKeyProc;
    GetIntegerProc getIntegerProc;
    GetFloatProc getFloatProc;
    GetBooleanProc getBooleanProc;
    GetEnumeratedProc getEnumeratedProc;
    GetTextProc getTextProc;
};

typedef PIWriteDescriptor (*OpenWriteDescriptorProc)();
typedef OSErr (*CloseWriteDescriptorProc)(PIWriteDescriptor token, Handle* newDescriptor);
typedef OSErr (*PutIntegerProc)(PIWriteDescriptor token, FourCC key, int32_t value);
typedef OSErr (*PutFloatProc)(PIWriteDescriptor token, FourCC key, const double* value);
typedef OSErr (*PutBooleanProc)(PIWriteDescriptor token, FourCC key, Boolean value);
typedef OSErr (*PutEnumeratedProc)(PIWriteDescriptor token, FourCC key, FourCC type, FourCC value);
typedef OSErr (*PutTextProc)(PIWriteDescriptor token, FourCC key, Handle value);

struct WriteDescriptorProcs {
    int16_t writeDescriptorProcsVersion;
    int16_t numWriteDescriptorProcs;
    OpenWriteDescriptorProc openWriteDescriptorProc;
    CloseWriteDescriptorProc closeWriteDescriptorProc;
    PutIntegerProc putIntegerProc;
    PutFloatProc putFloatProc;
    PutBooleanProc putBooleanProc;
    PutEnumeratedProc putEnumeratedProc;
    PutTextProc putTextProc;
};

constexpr int16_t kReadDescriptorProcsVersion = 1;
constexpr int16_t kReadDescriptorProcsCount = 8;
constexpr int16_t kWriteDescriptorProcsVersion = 1;
constexpr int16_t kWriteDescriptorProcsCount = 7;

struct PIDescriptorParameters {
    int16_t descriptorParametersVersion;
    int16_t playInfo;
    int16_t recordInfo;
    Handle descriptor;
    WriteDescriptorProcs* writeDescriptorProcs;
    ReadDescriptorProcs* readDescriptorProcs;
};

// ---- Parameter blocks ------------------------------------------------------------------------

// Opaque suite table of the host; only passed around.
struct SPBasicSuite;

// What the host says of its window: the parent of the module's dialogs.
struct PlatformData {
    intptr_t hwnd;
};

// Documents larger than the 16-bit fields allow use these 32-bit twins when the module
// declares that it reads them.
struct BigDocumentData {
    int32_t PluginUsing32BitCoordinates;
    VPoint imageSize32;
    VRect filterRect32;
    VRect inRect32;
    VRect outRect32;
    VRect maskRect32;
    VPoint floatCoord32;
    VPoint wholeSize32;
};

struct AboutRecord {
    int32_t serialNumber;
    TestAbortProc abortProc;
    ProgressProc progressProc;
    PlatformData* platformData;
    SPBasicSuite* sSPBasic;
    void* plugInRef;
};

struct FilterRecord {
    int32_t serialNumber;
    TestAbortProc abortProc;
    ProgressProc progressProc;
    Handle parameters;

    Point16 imageSize;
    int16_t planes;
    Rect filterRect;
    RGBColor background;
    RGBColor foreground;
    int32_t maxSpace;
    int32_t bufferSpace;

    Rect inRect;
    int16_t inLoPlane;
    int16_t inHiPlane;
    Rect outRect;
    int16_t outLoPlane;
    int16_t outHiPlane;
    void* inData;
    int32_t inRowBytes;
    void* outData;
    int32_t outRowBytes;

    Boolean isFloating;
    Boolean haveMask;
    Boolean autoMask;
    Rect maskRect;
    void* maskData;
    int32_t maskRowBytes;

    FourCC hostSig;
    int16_t imageMode;
    int32_t depth;
    Fixed imageHRes;
    Fixed imageVRes;
    PlatformData* platformData;
    BufferProcs* bufferProcs;
    HandleProcs* handleProcs;
    AdvanceStateProc advanceState;
    DisplayPixelsProc displayPixels;
    ColorServicesProc colorServices;

    int16_t filterCase;
    int16_t dummyPlaneValue;
    Boolean supportsDummyChannels;
    Boolean supportsPadding;
    Boolean samplingSupport;
    int16_t inputPadding;
    int16_t outputPadding;
    int16_t maskPadding;
    Fixed inputRate;
    Fixed maskRate;

    // Layer planes of the in data: colour planes first, then the transparency plane.
    int16_t inLayerPlanes;
    int16_t inTransparencyMask;
    int16_t inNonLayerPlanes;
    int16_t outLayerPlanes;
    int16_t outTransparencyMask;
    int16_t outNonLayerPlanes;
    int32_t inColumnBytes;
    int32_t inPlaneBytes;
    int32_t outColumnBytes;
    int32_t outPlaneBytes;

    PIDescriptorParameters* descriptorParameters;

    Handle iCCprofileData;
    int32_t iCCprofileSize;
    int32_t canUseICCProfiles;

    BigDocumentData* bigDocumentData;
    SPBasicSuite* sSPBasic;
    void* plugInRef;
};

// The one entry point of a module.
typedef void (*PluginMainProc)(int16_t selector, void* record, intptr_t* data, int16_t* result);
