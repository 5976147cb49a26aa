// The checks of one soundset: its configuration, every entry by the content folder it lies in, and
// the pairing of presets, NKS presets and NKS previews per sub-product.
#pragma once

#include "soundsets/AM_FileArchive.h"

namespace AM_FileArchive {

class Progress;
class VerifyThreadContext;

// Adds the findings about the soundset at report.path to the report. Reads the context's subProduct
// and moduleFolders only. May throw (the caller turns an exception into a problem).
void verifySoundset(const VerifyThreadContext& context, Progress& progress, VerifyReport& report);

} // namespace AM_FileArchive
