// The filter protocol between a host and a filter module: selectors, the host's parameter
// blocks and the procedures it offers. A real host hands the module its own records, so every
// record here has the host's published field order, types and packing on x86 and x86-64; both
// the module and the stand-in host compile against these declarations.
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
    kPropertyUndefinedErr = -30901,
};

// Descriptor value types.
constexpr FourCC kTypeInteger = MakeFourCC('l', 'o', 'n', 'g');
constexpr FourCC kTypeFloat = MakeFourCC('d', 'o', 'u', 'b');
constexpr FourCC kTypeBoolean = MakeFourCC('b', 'o', 'o', 'l');
constexpr FourCC kTypeEnumerated = MakeFourCC('e', 'n', 'u', 'm');
constexpr FourCC kTypeText = MakeFourCC('T', 'E', 'X', 'T');

// ---- Host procedures -------------------------------------------------------------------------
// Plain C calls (the default calling convention of each target).

typedef Boolean (*TestAbortProc)();
typedef void (*ProgressProc)(int32_t done, int32_t total);
typedef OSErr (*AdvanceStateProc)();
typedef void (*HostProc)(int16_t selector, intptr_t* data);
typedef void (*ProcessEventProc)(void* event);

typedef Handle (*NewHandleProc)(int32_t size);
typedef void (*DisposeHandleProc)(Handle h);
typedef int32_t (*GetHandleSizeProc)(Handle h);
typedef OSErr (*SetHandleSizeProc)(Handle h, int32_t newSize);
typedef Ptr (*LockHandleProc)(Handle h, Boolean moveHigh);
typedef void (*UnlockHandleProc)(Handle h);
typedef void (*RecoverSpaceProc)(int32_t size);
typedef void (*DisposeRegularHandleProc)(Handle h);

// The host's handle suite. A host fills the version and the number of entries that follow the
// two counts, and a module checks both before it calls an entry.
struct HandleProcs {
    int16_t handleProcsVersion;
    int16_t numHandleProcs;
    NewHandleProc newProc;
    DisposeHandleProc disposeProc;
    GetHandleSizeProc getSizeProc;
    SetHandleSizeProc setSizeProc;
    LockHandleProc lockProc;
    UnlockHandleProc unlockProc;
    RecoverSpaceProc recoverSpaceProc;
    DisposeRegularHandleProc disposeRegularHandleProc;
};
constexpr int16_t kHandleProcsVersion = 1;
constexpr int16_t kHandleProcsCount = 8;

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
constexpr int16_t kBufferProcsVersion = 2;
constexpr int16_t kBufferProcsCount = 5;

// Properties of the host and the document, asked by signature and key. The simple value is
// pointer-sized, so that a 64-bit host can answer with a pointer.
typedef OSErr (*GetPropertyProc)(FourCC signature, FourCC key, int32_t index, intptr_t* simpleProperty,
                                 Handle* complexProperty);
typedef OSErr (*SetPropertyProc)(FourCC signature, FourCC key, int32_t index, intptr_t simpleProperty,
                                 Handle complexProperty);

struct PropertyProcs {
    int16_t propertyProcsVersion;
    int16_t numPropertyProcs;
    GetPropertyProc getPropertyProc;
    SetPropertyProc setPropertyProc;
};
constexpr int16_t kPropertyProcsVersion = 1;
constexpr int16_t kPropertyProcsCount = 2;

// Suites this module never calls; the record holds only pointers to them.
struct ResourceProcs;
struct ImageServicesProcs;
struct ChannelPortProcs;
struct ReadImageDocumentDesc;
struct PSPixelMask;
struct PSPixelOverlay;

// A pixel map the host draws into the window given by the platform context. Version 1 ends
// after baseAddr; the later fields only count when the version says so.
struct PSPixelMap {
    int32_t version;
    VRect bounds;
    int32_t imageMode;
    int32_t rowBytes;
    int32_t colBytes;
    int32_t planeBytes;
    void* baseAddr;
    PSPixelMask* mat;
    PSPixelMask* masks;
    int32_t maskPhaseRow;
    int32_t maskPhaseCol;
    PSPixelOverlay* pixelOverlays;
    uint32_t colorManagementOptions;
};

typedef OSErr (*DisplayPixelsProc)(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow,
                                   int32_t dstCol, void* platformContext);

enum : int16_t {
    kColorServicesChooseColor = 0,
};

enum : int16_t {
    kColorSpaceRGB = 0,
};

// Pascal string of up to 255 characters, its length in the first byte.
typedef uint8_t Str255[256];

// A request to the host's colour services; the reserved pointers must stay null.
struct ColorServicesInfo {
    int32_t infoSize;
    int16_t selector;
    int16_t sourceSpace;
    int16_t resultSpace;
    Boolean resultGamutInfoValid;
    Boolean resultInGamut;
    void* reservedSourceSpaceInfo;
    void* reservedResultSpaceInfo;
    int16_t colorComponents[4];
    void* reserved;
    union {
        Str255* pickerPrompt;
        Point16* globalSamplePoint;
        int32_t specialColorID;
    } selectorParameter;
};

typedef OSErr (*ColorServicesProc)(ColorServicesInfo* info);

// ---- Scripting descriptors -------------------------------------------------------------------
// Keys, types and enumerators are four-character codes of 32 bits on both targets.

typedef struct ReadDescriptorOpaque* PIReadDescriptor;
typedef struct WriteDescriptorOpaque* PIWriteDescriptor;

typedef PIReadDescriptor (*OpenReadDescriptorProc)(Handle descriptor, FourCC* keyList);
typedef OSErr (*CloseReadDescriptorProc)(PIReadDescriptor token);
typedef Boolean (*GetKeyProc)(PIReadDescriptor token, FourCC* key, FourCC* type, int32_t* flags);
typedef OSErr (*GetIntegerProc)(PIReadDescriptor token, int32_t* value);
typedef OSErr (*GetFloatProc)(PIReadDescriptor token, double* value);
typedef OSErr (*GetUnitFloatProc)(PIReadDescriptor token, FourCC* unit, double* value);
typedef OSErr (*GetBooleanProc)(PIReadDescriptor token, Boolean* value);
typedef OSErr (*GetTextProc)(PIReadDescriptor token, Handle* value);
typedef OSErr (*GetAliasProc)(PIReadDescriptor token, Handle* value);
typedef OSErr (*GetEnumeratedProc)(PIReadDescriptor token, FourCC* value);
typedef OSErr (*GetClassProc)(PIReadDescriptor token, FourCC* value);
typedef OSErr (*GetSimpleReferenceProc)(PIReadDescriptor token, void* reference);
typedef OSErr (*GetObjectProc)(PIReadDescriptor token, FourCC* type, Handle* value);
typedef OSErr (*GetCountProc)(PIReadDescriptor token, uint32_t* count);
typedef OSErr (*GetStringProc)(PIReadDescriptor token, Str255* value);
typedef OSErr (*GetPinnedIntegerProc)(PIReadDescriptor token, int32_t min, int32_t max, int32_t* value);
typedef OSErr (*GetPinnedFloatProc)(PIReadDescriptor token, const double* min, const double* max, double* value);
typedef OSErr (*GetPinnedUnitFloatProc)(PIReadDescriptor token, const double* min, const double* max,
                                        FourCC* unit, double* value);

struct ReadDescriptorProcs {
    int16_t readDescriptorProcsVersion;
    int16_t numReadDescriptorProcs;
    OpenReadDescriptorProc openReadDescriptorProc;
    CloseReadDescriptorProc closeReadDescriptorProc;
    GetKeyProc getKeyProc;
    GetIntegerProc getIntegerProc;
    GetFloatProc getFloatProc;
    GetUnitFloatProc getUnitFloatProc;
    GetBooleanProc getBooleanProc;
    GetTextProc getTextProc;
    GetAliasProc getAliasProc;
    GetEnumeratedProc getEnumeratedProc;
    GetClassProc getClassProc;
    GetSimpleReferenceProc getSimpleReferenceProc;
    GetObjectProc getObjectProc;
    GetCountProc getCountProc;
    GetStringProc getStringProc;
    GetPinnedIntegerProc getPinnedIntegerProc;
    GetPinnedFloatProc getPinnedFloatProc;
    GetPinnedUnitFloatProc getPinnedUnitFloatProc;
};

typedef PIWriteDescriptor (*OpenWriteDescriptorProc)();
typedef OSErr (*CloseWriteDescriptorProc)(PIWriteDescriptor token, Handle* newDescriptor);
typedef OSErr (*PutIntegerProc)(PIWriteDescriptor token, FourCC key, int32_t value);
typedef OSErr (*PutFloatProc)(PIWriteDescriptor token, FourCC key, const double* value);
typedef OSErr (*PutUnitFloatProc)(PIWriteDescriptor token, FourCC key, FourCC unit, const double* value);
typedef OSErr (*PutBooleanProc)(PIWriteDescriptor token, FourCC key, Boolean value);
typedef OSErr (*PutTextProc)(PIWriteDescriptor token, FourCC key, Handle value);
typedef OSErr (*PutAliasProc)(PIWriteDescriptor token, FourCC key, Handle value);
typedef OSErr (*PutEnumeratedProc)(PIWriteDescriptor token, FourCC key, FourCC type, FourCC value);
typedef OSErr (*PutClassProc)(PIWriteDescriptor token, FourCC key, FourCC type);
typedef OSErr (*PutSimpleReferenceProc)(PIWriteDescriptor token, FourCC key, const void* reference);
typedef OSErr (*PutObjectProc)(PIWriteDescriptor token, FourCC key, FourCC type, Handle value);
typedef OSErr (*PutCountProc)(PIWriteDescriptor token, FourCC key, uint32_t count);
typedef OSErr (*PutStringProc)(PIWriteDescriptor token, FourCC key, const uint8_t* value);
typedef OSErr (*PutScopedClassProc)(PIWriteDescriptor token, FourCC key, FourCC type);
typedef OSErr (*PutScopedObjectProc)(PIWriteDescriptor token, FourCC key, FourCC type, Handle value);

struct WriteDescriptorProcs {
    int16_t writeDescriptorProcsVersion;
    int16_t numWriteDescriptorProcs;
    OpenWriteDescriptorProc openWriteDescriptorProc;
    CloseWriteDescriptorProc closeWriteDescriptorProc;
    PutIntegerProc putIntegerProc;
    PutFloatProc putFloatProc;
    PutUnitFloatProc putUnitFloatProc;
    PutBooleanProc putBooleanProc;
    PutTextProc putTextProc;
    PutAliasProc putAliasProc;
    PutEnumeratedProc putEnumeratedProc;
    PutClassProc putClassProc;
    PutSimpleReferenceProc putSimpleReferenceProc;
    PutObjectProc putObjectProc;
    PutCountProc putCountProc;
    PutStringProc putStringProc;
    PutScopedClassProc putScopedClassProc;
    PutScopedObjectProc putScopedObjectProc;
};

// The versions and entry counts a host of this protocol offers, and a module checks.
constexpr int16_t kDescriptorParametersVersion = 0;
constexpr int16_t kReadDescriptorProcsVersion = 0;
constexpr int16_t kReadDescriptorProcsCount = 18;
constexpr int16_t kWriteDescriptorProcsVersion = 0;
constexpr int16_t kWriteDescriptorProcsCount = 16;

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

// The host's monitor set-up: gamma, the primaries' and the white point's chromaticities, and
// the ambient light, all 16.16.
struct PlugInMonitor {
    Fixed gamma;
    Fixed redX;
    Fixed redY;
    Fixed greenX;
    Fixed greenY;
    Fixed blueX;
    Fixed blueY;
    Fixed whiteX;
    Fixed whiteY;
    Fixed ambient;
};

// Sent for the about selector in place of the filter record.
struct AboutRecord {
    PlatformData* platformData;
    SPBasicSuite* sSPBasic;
    void* plugInRef;
    char reserved[244];
};

// The filter record and its big-document twin are packed to four bytes on every target, so a
// pointer may follow a 32-bit field without a gap, also on x86-64.
#pragma pack(push, 4)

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

    // The background and foreground colours in the document's own colour space.
    uint8_t backColor[4];
    uint8_t foreColor[4];
    FourCC hostSig;
    HostProc hostProc;

    int16_t imageMode;
    Fixed imageHRes;
    Fixed imageVRes;
    Point16 floatCoord;
    Point16 wholeSize;
    PlugInMonitor monitor;

    PlatformData* platformData;
    BufferProcs* bufferProcs;
    ResourceProcs* resourceProcs;
    ProcessEventProc processEvent;
    DisplayPixelsProc displayPixels;
    HandleProcs* handleProcs;

    Boolean supportsDummyChannels;
    Boolean supportsAlternateLayouts;
    int16_t wantLayout;
    int16_t filterCase;
    int16_t dummyPlaneValue;
    void* premiereHook;
    AdvanceStateProc advanceState;

    Boolean supportsAbsolute;
    Boolean wantsAbsolute;
    GetPropertyProc getPropertyObsolete;
    Boolean cannotUndo;
    Boolean supportsPadding;
    int16_t inputPadding;
    int16_t outputPadding;
    int16_t maskPadding;
    Boolean samplingSupport;
    Boolean reservedByte;
    Fixed inputRate;
    Fixed maskRate;
    ColorServicesProc colorServices;

    // How the planes of the in and out data are made up: colour planes first, then the
    // transparency plane, layer masks, inverted layer masks and other channels.
    int16_t inLayerPlanes;
    int16_t inTransparencyMask;
    int16_t inLayerMasks;
    int16_t inInvertedLayerMasks;
    int16_t inNonLayerPlanes;
    int16_t outLayerPlanes;
    int16_t outTransparencyMask;
    int16_t outLayerMasks;
    int16_t outInvertedLayerMasks;
    int16_t outNonLayerPlanes;
    int16_t absLayerPlanes;
    int16_t absTransparencyMask;
    int16_t absLayerMasks;
    int16_t absInvertedLayerMasks;
    int16_t absNonLayerPlanes;

    // Extra planes filled with dummyPlaneValue before and after the requested ones.
    int16_t inPreDummyPlanes;
    int16_t inPostDummyPlanes;
    int16_t outPreDummyPlanes;
    int16_t outPostDummyPlanes;

    int32_t inColumnBytes;
    int32_t inPlaneBytes;
    int32_t outColumnBytes;
    int32_t outPlaneBytes;

    ImageServicesProcs* imageServicesProcs;
    PropertyProcs* propertyProcs;
    int16_t inTileHeight;
    int16_t inTileWidth;
    Point16 inTileOrigin;
    int16_t absTileHeight;
    int16_t absTileWidth;
    Point16 absTileOrigin;
    int16_t outTileHeight;
    int16_t outTileWidth;
    Point16 outTileOrigin;
    int16_t maskTileHeight;
    int16_t maskTileWidth;
    Point16 maskTileOrigin;

    PIDescriptorParameters* descriptorParameters;
    Str255* errorString;
    ChannelPortProcs* channelPortProcs;
    ReadImageDocumentDesc* documentInfo;

    SPBasicSuite* sSPBasic;
    void* plugInRef;
    int32_t depth;

    Handle iCCprofileData;
    int32_t iCCprofileSize;
    int32_t canUseICCProfiles;
    int32_t hasImageScrap;
    BigDocumentData* bigDocumentData;

    PIDescriptorParameters* input3DScene;
    PIDescriptorParameters* output3DScene;
    Boolean createNewLayer;
    Handle iCCWorkingProfileData;
    int32_t iCCWorkingProfileSize;
    int64_t bufferSpace64;
    int64_t maxSpace64;

    char reserved[46];
};

#pragma pack(pop)

// The one entry point of a module.
typedef void (*PluginMainProc)(int16_t selector, void* record, intptr_t* data, int16_t* result);
