#pragma once

// How the library's JPEG decoders take libjpeg's errors: error_exit must
// not return, so it jumps back to the decode call instead of ending the
// process, and data that end before the image does count as damage (libjpeg
// would fill the rest with grey and call it a success). Private to the
// document library.

#include <csetjmp>
#include <cstdio>  // libjpeg's header needs FILE and size_t declared first

#include <jpeglib.h>

struct ZNDocJpegError {
    jpeg_error_mgr mgr;  // first: libjpeg hands back its address
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int code;            // 0 until an error: corruptCode or unsupportedCode
    int corruptCode;
    int unsupportedCode;
};

// Sets the manager up; the caller then points its decompressor's err at
// error->mgr and calls setjmp(error->jump) in the frame that decodes.
void ZNDocSetUpJpegError(ZNDocJpegError *error, int corruptCode, int unsupportedCode);
