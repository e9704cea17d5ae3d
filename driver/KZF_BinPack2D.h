#ifndef KZF_BINPACK2D_H
#define KZF_BINPACK2D_H

#include <vector>

class WRL_SFImage;

// Affine map of a texture coordinate: (u, v) -> (a u + b v + c, d u + e v + f).
struct KZF_TexCoordMatrix {
    float a, b, c, d, e, f;

    KZF_TexCoordMatrix(float a_, float b_, float c_, float d_, float e_, float f_)
        : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_) {}

    // Applies the map to count (u, v) pairs in place.
    void apply(float* uv, int count) const;
};

// Places the images side by side in one row on the bottom edge of packed (3 components, the
// area above a lower image black) and appends one matrix per image, in list order, that maps
// the image's texture coordinates into packed. matrices is emptied first. The images are only
// read; one with another component count is converted on a copy.
// False, packed unchanged, when the list is empty, an image has a zero or negative size or
// components outside 1 to 4, holds fewer pixel bytes than its size needs, or the packed image
// would exceed WRL_SFImage::maxPixels. With debugLevel above 0 it traces to the log stream.
bool KZF_BinPack2D(const std::vector<const WRL_SFImage*>& images, std::vector<KZF_TexCoordMatrix>& matrices,
                   WRL_SFImage& packed);

#endif
