#ifndef MPG_ATTRIBUTECODER_H
#define MPG_ATTRIBUTECODER_H

#include <vector>

class MPG_BitWriter;
class MPG_UniformQuantizer;
class MPG_NormalQuantizer;

// Attribute kinds (0: no attribute).
enum MPG_AttributeKind { e_AttrCoord = 1, e_AttrNormal = 2, e_AttrColor = 3, e_AttrTexCoord = 4 };

// Prediction modes of an attribute's values.
enum MPG_PredictionMode { e_PredNone = 0, e_PredTree = 1, e_PredParallelogram = 2 };

// The coding parameters of one attribute: kind, binding, prediction mode and weights, and the
// quantiser (owned by the face set) that turns its values into integers.
class MPG_AttributeCoder {
public:
    MPG_AttributeCoder(int kind, int binding, int predictionMode);
    ~MPG_AttributeCoder();

    void setQuantizer(MPG_UniformQuantizer* q);
    // The bit count becomes 2 x level + 3, the count a reader recovers from the level.
    void setNormalQuantizer(MPG_NormalQuantizer* q);
    // Tree: {1}; parallelogram: {1, 1, -1}; none: no weights. Then quantizeWeights, so the
    // quantiser must be attached first.
    void setPredictionWeights();
    // Every weight but the last becomes a multiple of 2^-bits (truncated); the last one makes
    // the sum exactly 1.
    void quantizeWeights();

    // 3 for coordinates, normals and colours, 2 for texture coordinates, else 0.
    int getNumberOfComponents() const;
    int getNumberOfWeights() const { return static_cast<int>(_weights_VEC.size()); }
    // The first weight, or null when there are none.
    const float* getWeights() const { return _weights_VEC.empty() ? nullptr : _weights_VEC.data(); }

    int getKind() const { return _kind; }
    int getBinding() const { return _binding; }
    void setBinding(int binding) { _binding = binding; }
    int getPredictionMode() const { return _predictionMode; }
    MPG_UniformQuantizer* getQuantizer() const { return _pQuantizer; }
    MPG_NormalQuantizer* getNormalQuantizer() const { return _pNormalQuantizer; }
    // Bit count of the attached quantiser; 0 until one is attached.
    int getBits() const { return _bits; }

    // Writes the attribute header. Every refusal is decided before anything is written; false
    // after that only on a failed write, leaving the header incomplete.
    bool writeHeader(MPG_BitWriter& writer) const;

    int _kind;
    int _binding;
    int _predictionMode;
    std::vector<float> _weights_VEC;
    MPG_UniformQuantizer* _pQuantizer;
    MPG_NormalQuantizer* _pNormalQuantizer;
    int _bits;
};

#endif
