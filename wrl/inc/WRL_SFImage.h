#ifndef WRL_SFIMAGE_H
#define WRL_SFIMAGE_H

#include <cstddef>
#include <new>
#include <string>
#include <vector>

// A pixel image: the value of an SFImage field and the system's one in-memory image format.
// Pixel bytes run from the bottom row up, pixels left to right, components interleaved
// (1 intensity, 2 intensity+alpha, 3 RGB, 4 RGBA).
// The sizing members are inline so that the common module's JPEG decoder needs only this header.
class WRL_SFImage {
public:
    // Largest width x height accepted anywhere (setSize, JPEG decoding, conversion). At four
    // components the pixel bytes stay within 1 GiB, so every byte count also fits in an int.
    static constexpr std::size_t maxPixels = std::size_t(1) << 28;
    // Largest JPEG file readJpegFile reads into memory.
    static constexpr long long maxJpegFileBytes = 256LL << 20;

    int _width;
    int _height;
    int _components;
    std::vector<unsigned char> _pixel_VEC;

    WRL_SFImage() : _width(0), _height(0), _components(0) { _pixel_VEC.reserve(128); }
    ~WRL_SFImage() = default;
    WRL_SFImage(const WRL_SFImage& other) = default;
    WRL_SFImage& operator=(const WRL_SFImage& other) = default;

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getComponents() const { return _components; }

    // True when the three sizes and the pixel bytes are equal.
    bool equals(const WRL_SFImage& other) const
    {
        return _width == other._width && _height == other._height && _components == other._components &&
               _pixel_VEC == other._pixel_VEC;
    }

    // width x height into *count; false for a negative size or more than maxPixels pixels.
    static bool pixelCount(int width, int height, std::size_t* count)
    {
        if (width < 0 || height < 0)
            return false;
        const std::size_t w = std::size_t(width), h = std::size_t(height);
        if (w != 0 && h > maxPixels / w)
            return false;
        *count = w * h;
        return true;
    }

    // Replaces the pixels by width x height x components zero bytes. False, and nothing
    // changed, unless width > 0, height > 0, 1 <= components <= 4, width x height <= maxPixels
    // and the memory is available.
    bool setSize(int width, int height, int components)
    {
        std::size_t count = 0;
        if (width <= 0 || height <= 0 || components < 1 || components > 4 || !pixelCount(width, height, &count))
            return false;
        // Memory exhaustion leaves as std::bad_alloc: it ends the run, it is no bad size.
        std::vector<unsigned char> pixels(count * std::size_t(components), 0);
        _pixel_VEC.swap(pixels);
        _width = width;
        _height = height;
        _components = components;
        return true;
    }

    // Brings the image to 3 components (1: grey; 2: 5-5-5 bit word; 4: the second byte as
    // grey). Bytes missing from a short pixel array count as 0. False, and nothing changed,
    // when the sizes are unusable (negative, above maxPixels, components outside 1 to 4).
    bool convertToRGB();

    // Allocates (malloc) width x height x components bytes, stores the address in *buffer and
    // copies the pixels into it; the caller releases it with free. False with *buffer null
    // when the sizes are unusable or the allocation fails.
    bool copyPixels(unsigned char** buffer, int* width, int* height) const;

    // Decodes a whole JPEG file into 3-component pixels, bottom row first. Only regular files
    // of 1 to maxJpegFileBytes bytes are read. mode 24 is RGB decoding (see COM_decodeJpeg),
    // which also fills the optional warning.
    bool readJpegFile(const char* path, int mode, int colours, std::string* warning = nullptr);

    // Converts to 3 components when needed and encodes into a malloc'd JPEG block (*block,
    // *size); the caller frees it. On failure *block is null and *size 0.
    bool encodeJpeg(void** block, int* size);

    // Encodes and writes the image as a JPEG file; a failed write leaves no file behind.
    bool writeJpegFile(const char* path);
};

#endif
