// The final render into the host's document. The pipeline that maps and shades the output is
// not part of the module yet: the document is left as it is.
#include "render/RenderEntry.h"

void RenderFinalOutput()
{
}
