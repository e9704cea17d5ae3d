#include "MPG_AttributeCoder.h"
#include "MPG_MeshTs.h"

MPG_PredictionParams MPG_getPredictionParams(const MPG_AttributeCoder& coder) {
    MPG_PredictionParams p;
    p.binding = coder.getBinding();
    p.mode = coder.getPredictionMode();
    p.bits = coder.getBits();
    const float* w = coder.getWeights();
    if (w != nullptr) p.weights.assign(w, w + coder.getNumberOfWeights());
    return p;
}

bool MPG_MeshTs::representConnectivity(std::vector<MPG_TriangleTree>& trees,
                                       std::vector<MPG_VertexGraph>& vertexGraphs,
                                       const MPG_AttributeCoder& coordCoder, const MPG_AttributeCoder& normalCoder,
                                       const MPG_AttributeCoder& colorCoder,
                                       const MPG_AttributeCoder& texCoordCoder,
                                       const std::vector<int>& coordValues, const std::vector<int>& normalValues,
                                       const std::vector<int>& colorValues,
                                       const std::vector<int>& texCoordValues, std::vector<int>& triData,
                                       std::vector<int>& visited, std::vector<int>& v_label,
                                       std::vector<int>& v_father, std::vector<int>& v_traversal,
                                       std::vector<int>& faceOrder) {
    return representConnectivity(trees, vertexGraphs, MPG_getPredictionParams(coordCoder),
                                 MPG_getPredictionParams(normalCoder), MPG_getPredictionParams(colorCoder),
                                 MPG_getPredictionParams(texCoordCoder), coordValues, normalValues, colorValues,
                                 texCoordValues, triData, visited, v_label, v_father, v_traversal, faceOrder);
}
