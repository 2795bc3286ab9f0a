#pragma once

#include "rawengine/decoders/LibRawDecoder.h"

RAWSPEED_LIBRAW_DECODER(NefDecoder, 5)
