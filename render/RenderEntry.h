// The render entries that the host frame and the dialog call.
#pragma once

// Renders into the host's document (run mode 0).
void RenderFinalOutput();
