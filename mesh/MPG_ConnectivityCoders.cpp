/*
 * Reduces each attribute coder to its binding, mode, bits and weights, then hands those plain
 * parameters to the overload that runs the traversal and returns its result.
 */
#include "MPG_AttributeCoder.h"
#include "MPG_MeshTs.h"

MPG_PredictionParams MPG_getPredictionParams(const MPG_AttributeCoder& coder) {
    MPG_PredictionParams p;
    p.binding = coder.getBinding();
    p.mode = coder.getPredictionMode();
    p.bits = coder.getBits();
    const float* w = coder.getWeights();
    // Without a weight table the weights stay empty, and predictParallelogram, which needs three,
    // then leaves the values it is given as they are.
    if (w != nullptr) p.weights.assign(w, w + coder.getNumberOfWeights());
    return p;
}

bool MPG_MeshTs::representConnectivity(std::vector<MPG_TriangleTree>& trees,
                                       std::vector<MPG_VertexGraph>& vertexGraphs,
                                       const MPG_PerAttribute<MPG_AttributeCoder>& coders,
                                       const MPG_PerAttribute<std::vector<int>>& values, std::vector<int>& triData,
                                       std::vector<int>& visited, std::vector<int>& v_label,
                                       std::vector<int>& v_father, std::vector<int>& v_traversal,
                                       std::vector<int>& faceOrder) {
    // The traversal keeps pointers to these elements, so params has to live until the call below
    // returns.
    MPG_PerAttribute<MPG_PredictionParams> params;
    for (int k = 0; k < MPG_kNumberOfAttributes; ++k) params[k] = MPG_getPredictionParams(coders[k]);
    return representConnectivity(trees, vertexGraphs, params, values, triData, visited, v_label, v_father,
                                 v_traversal, faceOrder);
}
