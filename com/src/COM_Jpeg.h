#ifndef COM_JPEG_H
#define COM_JPEG_H

#include <string>

class WRL_SFImage;

// Decodes the JPEG block (data, length) into image: 3 components, bottom row first.
// mode 24 decodes to RGB; mode 8 (palette) stops after starting decompression and fails.
// Returns 0 on success, 1 on failure; library messages are never shown. A stream that ends
// early is completed with an end-of-image marker and still succeeds. With a warning string,
// it receives the library's first warning (such as "Premature end of JPEG file"), or is
// emptied when there was none.
int COM_decodeJpeg(const unsigned char* data, int length, WRL_SFImage& image, int mode, int colours,
                   std::string* warning = nullptr);

// Encodes width x height RGB pixels, stored bottom row first, into a malloc'd block
// (*block, *size) that the caller releases with free. Returns 0 on success, 1 on failure
// (then *block is null and *size 0).
int COM_encodeJpeg(const unsigned char* rgb, int width, int height, void** block, int* size);

void* COM_jpegMalloc(int bytes);
void* COM_jpegRealloc(void* pointer, int bytes);

#endif
