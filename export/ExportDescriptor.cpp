// Filling the export descriptor from the settings and the host's image.
#include "export/ExportDescriptor.h"

void ExportDescriptorInit(ExportDescriptor* descriptor)
{
    descriptor->channels = 4;
    descriptor->layerCount = 0;
    descriptor->width = 0;
    descriptor->height = 0;
    descriptor->firstLayer = 1;
    descriptor->kind = kExportCurrentView;
    descriptor->keywordOutputCode = -1;
    descriptor->bytesPerChannel = 1;
    descriptor->flat = 0;
    descriptor->currentLayer = -1;
    descriptor->brickGrid = nullptr;
}
