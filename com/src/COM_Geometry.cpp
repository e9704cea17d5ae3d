/*
 * Computes normals and centroids of polygons given by point numbers. A triangle's normal is one
 * cross product; a larger polygon is split into a fan around its centroid, and normalising waits
 * until the fan is summed.
 */
#include "COM_Geometry.h"

#include <cmath>

void COM_normalize(float v[3])
{
    // Squaring in double avoids overflow: 1e30 squared is beyond float range but fits a double.
    const float len = static_cast<float>(std::sqrt(static_cast<double>(v[0]) * v[0] +
                                                   static_cast<double>(v[1]) * v[1] +
                                                   static_cast<double>(v[2]) * v[2]));
    if (len > 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

void COM_triangleNormal(const float p0[3], const float p1[3], const float p2[3], float out[3], bool normalize)
{
    const float e1x = p1[0] - p0[0], e1y = p1[1] - p0[1], e1z = p1[2] - p0[2];
    const float e2x = p2[0] - p0[0], e2y = p2[1] - p0[1], e2z = p2[2] - p0[2];
    // For (0,0,0), (1,0,0), (0,1,0) the edges are (1,0,0) and (0,1,0), and the result is (0,0,1).
    out[0] = e1y * e2z - e1z * e2y;
    out[1] = e1z * e2x - e1x * e2z;
    out[2] = e1x * e2y - e1y * e2x;
    if (normalize) COM_normalize(out);
}

void COM_polygonCentroid(const float* coord, int n, const int* index, float out[3])
{
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float* p = coord + 3 * static_cast<long>(index[i]);
        sx += p[0];
        sy += p[1];
        sz += p[2];
    }
    // n must be above zero because it divides the sums; COM_polygonNormal passes at least 4.
    const float fn = static_cast<float>(n);
    out[0] = sx / fn;
    out[1] = sy / fn;
    out[2] = sz / fn;
}

void COM_polygonNormal(const float* coord, int n, const int* index, float out[3], bool normalize)
{
    if (n < 3) return;
    if (n == 3) {
        COM_triangleNormal(coord + 3 * static_cast<long>(index[0]), coord + 3 * static_cast<long>(index[1]),
                           coord + 3 * static_cast<long>(index[2]), out, normalize);
        return;
    }
    float c[3];
    COM_polygonCentroid(coord, n, index, c);
    for (int i = 0; i < n; ++i) {
        float t[3];
        // Left unnormalised, each normal is twice its triangle's area long, so larger triangles
        // weigh more. The modulo pairs the last point with the first.
        COM_triangleNormal(c, coord + 3 * static_cast<long>(index[i]),
                           coord + 3 * static_cast<long>(index[(i + 1) % n]), t, false);
        out[0] += t[0];
        out[1] += t[1];
        out[2] += t[2];
    }
    if (normalize) COM_normalize(out);
}
