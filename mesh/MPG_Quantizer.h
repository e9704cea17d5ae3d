#ifndef MPG_QUANTIZER_H
#define MPG_QUANTIZER_H

#include <vector>

// Uniform quantiser of points with 2 or 3 float components: 2^bits steps per component inside
// a box, one scale (the largest extent) for every dimension so that grid cells are cubes.
class MPG_UniformQuantizer {
public:
    // dimensions must be positive; the box starts at min 0, extent 0 in every dimension.
    MPG_UniformQuantizer(int dimensions, int bits);
    ~MPG_UniformQuantizer();

    int getDimension() const { return static_cast<int>(_min_VEC.size()); }
    int getBits() const { return _bits; }
    void setBits(int bits) { _bits = bits; }
    const std::vector<float>& getMin() const { return _min_VEC; }
    const std::vector<float>& getExtent() const { return _extent_VEC; }
    // The largest extent S (0 when every extent is 0).
    float getMaxExtent() const;
    // Errors of the last quantize, relative to the padded extent.
    float getMeanError() const { return _meanError; }
    float getMaxError() const { return _maxError; }

    // Fits the box to n points; nothing happens when n <= 0 or values is null. Dimensions
    // of zero extent get a margin on both sides.
    void fitBoundingBox(int n, const float* values);
    // Same over size / dimension points of the array.
    void fitBoundingBox(const std::vector<float>& values);
    // Enlarges the box to contain the n points.
    void growBox(int n, const float* values);

    // n points in, n x dimension codes out. False (nothing written) when the box has no
    // positive extent or is not finite (hasFiniteBox), or bits <= 0.
    bool quantize(const float* values, int* codes, int n);
    // n x dimension codes in, values out. False (nothing written) when the box has no positive
    // extent, bits <= 0 or bits > 30.
    bool dequantize(const int* codes, float* values, int n) const;

    // floor(fraction x 2^bits) and code x 2^-bits.
    static int quantizeValue(float fraction, int bits);
    static float dequantizeValue(int code, int bits);

    // The whole points of values (a trailing partial point is ignored); codes is refilled.
    bool quantizeVector(const std::vector<float>& values, std::vector<int>& codes);
    // One point per index entry >= 0 (face terminators are skipped), then quantizeVector.
    // False as well when an index names no point of values.
    bool quantizeIndexed(const std::vector<float>& values, const std::vector<int>& indices,
                         std::vector<int>& codes);
    // values is refilled with as many floats as there are codes; the whole points are decoded.
    bool dequantizeVector(const std::vector<int>& codes, std::vector<float>& values) const;

    // Half a step d and the padded extent W = S + 2d; false when the box has no positive extent
    // or the bit count is outside 1..maxBits.
    bool paddedStep(int maxBits, float& d, float& W) const;
    // Whether every minimum and extent and the padded extent W of the bit count are finite
    // floats; a box of values near the float limits can overflow, and no code then stands for
    // a value.
    bool hasFiniteBox() const;

    std::vector<float> _min_VEC;
    std::vector<float> _extent_VEC;
    int _bits;
    float _meanError;
    float _maxError;
};

// Quantiser of unit normals onto the cells of an octahedron whose octant faces are each cut
// into 4^level triangles. A code holds the cell in its low 2 x level bits and the octant in the
// 3 bits above (x < 0, y < 0, z < 0 from high to low).
class MPG_NormalQuantizer {
public:
    // level = (bits - 3) / 2 truncated toward zero; the bit count becomes 2 x level + 3
    // (3 when the level is negative).
    explicit MPG_NormalQuantizer(int bits);
    ~MPG_NormalQuantizer();

    int getBits() const { return _bits; }
    int getLevel() const { return _level; }
    // Stores bits unchanged and the level (bits - 3) / 2.
    void setBits(int bits);
    float getMeanError() const { return _meanError; }
    float getMaxError() const { return _maxError; }

    // Code of one normal; a zero or non-finite normal gets a code of its octant's cells.
    int quantize(const float n[3]) const;
    // The unit normal at the centre of the code's cell.
    void dequantize(int code, float out[3]) const;

    // Codes of n normals and the error measures (1 - dot with the reconstruction). Always true.
    bool quantizeList(const float* normals, int* codes, int n);
    // size / 3 normals; codes is refilled.
    bool quantizeVector(const std::vector<float>& normals, std::vector<int>& codes);
    // One normal per index entry >= 0, then quantizeVector. False when an index names no normal.
    bool quantizeIndexed(const std::vector<float>& normals, const std::vector<int>& indices,
                         std::vector<int>& codes);

    int _level;
    int _bits;
    float _meanError;
    float _maxError;
};

#endif
