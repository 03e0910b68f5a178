// The keyword lists of exported pictures.
#include "export/ExportKeywords.h"

#include <initializer_list>

#include "export/ExportDescriptor.h"
#include "export/MetadataBlock.h"
#include "host/SettingsRecord.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionNames.h"

namespace {

// Adds the words in the given order, one MetadataAddKeyword call each; an empty list adds nothing.
void AddWords(MetadataBlock* block, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        MetadataAddKeyword(block, word);
}

// The side words of a cube map's face, by its layer.
void AddCubeFaceWords(MetadataBlock* block, int32_t layer)
{
    // Layers 1 to 6 give bottom, top, left, back, right and front, and the four side faces also
    // get their turn in degrees. Any other layer, such as -1 outside a flat export, adds no side
    // words.
    switch (layer) {
    case 1:
        AddWords(block, {"bottom"});
        break;
    case 2:
        AddWords(block, {"top"});
        break;
    case 3:
        AddWords(block, {"left", "270"});
        break;
    case 4:
        AddWords(block, {"back", "180"});
        break;
    case 5:
        AddWords(block, {"right", "90"});
        break;
    case 6:
        AddWords(block, {"front", "0"});
        break;
    default:
        break;
    }
}

}  // namespace

// With a descriptor the words come as output name, HDR pair, panorama, kind words, then page
// words; without one, only panorama and the page words.
void AddExportKeywords(MetadataBlock* block, const ExportDescriptor* descriptor, int32_t pageKind)
{
    if (descriptor) {
        // -1 marks no keyword output, so no projection name is added.
        if (descriptor->keywordOutputCode != -1)
            MetadataAddKeyword(block, OutputProjectionName(descriptor->keywordOutputCode));
        if (descriptor->bytesPerChannel == 4)
            AddWords(block, {"HDR", "high dynamic range"});
    }
    MetadataAddKeyword(block, "panorama");
    if (descriptor) {
        switch (descriptor->kind) {
        case kExportSpherePlan:
            AddWords(block, {"lego", "sphere"});
            break;
        case kExportCubeMap:
            AddWords(block, {"cube", "cubemap"});
            // currentLayer picks the face, so each file of a flat cube-map export gets its own
            // side words.
            AddCubeFaceWords(block, descriptor->currentLayer);
            break;
        case kExportPolyFaces:
            AddWords(block, {"polyhedron"});
            break;
        case kExportTextureMap:
            AddWords(block, {"3D", "texturemap", "obj"});
            break;
        default:
            break;
        }
    }
    // The page words are added whatever the export kind has already added.
    if (pageKind == kKeywordPageTexture)
        AddWords(block, {"texturemap", "3D", "obj"});
    else if (pageKind == kKeywordPagePreset)
        AddWords(block, {"gallery", "preset"});
}

// The work state is not read; every word comes from the global settings record.
void AddSettingsKeywords(MetadataBlock* block, WorkState*)
{
    const SettingsRecord* s = gSettings;
    // Plans and cube maps get no output name or family.
    if (s->exportKind != kExportSpherePlan && s->exportKind != kExportCubeMap) {
        MetadataAddKeyword(block, OutputProjectionName(s->outputProjection));
        MetadataAddKeyword(block, OutputFamilyName(s->outputProjection));
    }
    if (s->exportKind == kExportSpherePlan)
        MetadataAddKeyword(block, s->brickPlates ? "plates" : "bricks");
    // A grid spacing of 0 or 1 adds no grid words.
    if (s->gridSpacing > 1)
        AddWords(block, {"grid", "graticule"});
    if (s->anamorphosis)
        MetadataAddKeyword(block, "anamorphic");
    // Normal glue adds no blend-mode word.
    if (s->glueMode != kGlueNormal)
        MetadataAddKeyword(block, BlendModeName(s->glueMode));
}
