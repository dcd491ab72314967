// A bounded reading of an Ogg Vorbis file's three header packets before stb_vorbis sees them.
// stb_vorbis trusts the lengths and counts these packets give: a comment count or length beyond
// the packet makes it allocate gigabytes or fail inside its own clean-up, and a codebook that
// claims millions of entries, or lengths no prefix code can have, makes it allocate without
// bound or lose memory. A file this check refuses goes to the fallback decoder instead.
#pragma once

#include <string>

// True when the identification, comment and codebook parts of the setup header read inside
// their packets, with codebooks of a size real encoders write.
bool OggVorbisHeadersAreBounded(const std::string& path);
