/*
 * Packs a list of images into one wide RGB image and computes, for each, the map from its own
 * texture coordinates into the shared one. KZF_BinPack2D traces and handles the empty list, while
 * pack first checks every image, then copies pixels, then builds the matrices in the same
 * left-to-right order. Callers later run KZF_TexCoordMatrix::apply on the coordinates of each
 * image.
 */
#include "KZF_BinPack2D.h"

#include "KZF_Settings.h"

#include "COM_Log.h"
#include "WRL_SFImage.h"

#include <cstdint>
#include <cstring>

void KZF_TexCoordMatrix::apply(float* uv, int count) const
{
    for (int i = 0; i < count; ++i) {
        // Both values are read before either is written, since each result depends on the old
        // pair.
        float u = uv[2 * i];
        float v = uv[2 * i + 1];
        uv[2 * i] = a * u + b * v + c;
        uv[2 * i + 1] = d * u + e * v + f;
    }
}

namespace {

// True when the image has a usable size and holds the pixel bytes that size needs.
bool isPackable(const WRL_SFImage& image)
{
    if (image._width <= 0 || image._height <= 0 || image._components < 1 || image._components > 4) return false;
    // Multiplied in 64 bits, as the product of two int sizes can overflow int.
    uint64_t pixels = uint64_t(image._width) * uint64_t(image._height);
    if (pixels > WRL_SFImage::maxPixels) return false;
    return image._pixel_VEC.size() >= pixels * uint64_t(image._components);
}

bool pack(const std::vector<const WRL_SFImage*>& images, std::vector<KZF_TexCoordMatrix>& matrices,
          WRL_SFImage& packed)
{
    // This pass settles every check before packed is touched. Width and height only grow, so the
    // product tested after the last image is the final size.
    int64_t totalWidth = 0;
    int64_t height = 0;
    for (const WRL_SFImage* image : images) {
        if (image == nullptr || !isPackable(*image)) return false;
        totalWidth += image->_width;
        if (image->_height > height) height = image->_height;
        if (totalWidth * height > int64_t(WRL_SFImage::maxPixels)) return false;
    }
    if (!packed.setSize(int(totalWidth), int(height), 3)) return false;

    const size_t canvasRow = size_t(totalWidth) * 3;
    int64_t x = 0;
    WRL_SFImage rgb;
    for (const WRL_SFImage* image : images) {
        const WRL_SFImage* source = image;
        if (image->_components != 3) {
            rgb = *image;
            rgb.convertToRGB(); // cannot fail on a packable image
            source = &rgb;
        }
        const size_t row = size_t(source->_width) * 3;
        // Copied row by row because the canvas is wider than the image; row 0 lands on row 0, so
        // images of different heights share that edge.
        for (int r = 0; r < source->_height; ++r)
            std::memcpy(&packed._pixel_VEC[r * canvasRow + size_t(x) * 3], &source->_pixel_VEC[r * row], row);
        x += image->_width;
    }

    // Images of 100x50 and 60x80 give W = 160 and H = 80. The second gets a = 0.375, c = 0.625 and
    // e = 1, so its u from 0 to 1 covers 0.625 to 1.
    const float W = float(totalWidth);
    const float H = float(height);
    x = 0;
    for (const WRL_SFImage* image : images) {
        matrices.emplace_back(float(image->_width) / W, 0.0f, float(x) / W, 0.0f, float(image->_height) / H, 0.0f);
        x += image->_width;
    }
    return true;
}

} // namespace

bool KZF_BinPack2D(const std::vector<const WRL_SFImage*>& images, std::vector<KZF_TexCoordMatrix>& matrices,
                   WRL_SFImage& packed)
{
    FILE* log = COM_GetLogStream();
    const bool trace = KZF_settings.debugLevel != 0;
    if (trace) {
        std::fprintf(log, "KZF_BinPack2D {\n");
        std::fprintf(log, "  nImages=%d\n", int(images.size()));
    }
    matrices.clear();
    bool ok = false;
    if (!images.empty()) {
        if (trace)
            for (size_t i = 0; i < images.size(); ++i)
                std::fprintf(log, "  img[%2d]=%dx%d\n", int(i), images[i] ? images[i]->_width : 0,
                             images[i] ? images[i]->_height : 0);
        ok = pack(images, matrices, packed);
        if (!ok) matrices.clear();
    }
    if (trace) std::fprintf(log, "}\n");
    return ok;
}
