// The level builder: repeated simplification of a clustered surface's level 0.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "MPG_ClustSurf.h"
#include "MPG_SimplifierEntry.h"

namespace {

// Floats per entry times entries for an attribute bound as given; -1 for an unusable binding.
long long attributeSize(MPG_Binding binding, int tuple, int nV, int nF, bool perFaceAllowed) {
    // The products are taken in long long because tuple is widened before the multiplication. Two
    // triangles with three floats per corner give 3 * 3 * 2 = 18. A binding value outside the four
    // cases reaches the -1 below, like a per-face binding where none is allowed.
    switch (binding) {
    case e_BindingNone: return 0;
    case e_BindingPerVertex: return static_cast<long long>(tuple) * nV;
    case e_BindingPerFace: return perFaceAllowed ? static_cast<long long>(tuple) * nF : -1;
    case e_BindingPerCorner: return static_cast<long long>(tuple) * 3 * nF;
    }
    return -1;
}

// The source may be longer than n, since the working arrays keep their level 0 length while the
// meshes shrink; only its front belongs to the new level. A zero or negative n appends nothing.
void appendFront(std::vector<float>& to, const std::vector<float>& from, long long n) {
    if (n > 0) to.insert(to.end(), from.begin(), from.begin() + static_cast<long>(n));
}

} // namespace

// Appends one simplified level to the flat per-level arrays, or leaves them as they were and
// rethrows when memory runs out. The map has nV entries, one per vertex of the finer level, while
// the other arrays are sized by the new counts.
void MPG_ClustSurf::appendLevel(const std::vector<int>& vertexMap, int nV, const std::vector<float>& coords,
                                const std::vector<float>& colors, const std::vector<float>& normals,
                                const std::vector<float>& texCoords, int newNV, int newNT) {
    const size_t sizes[] = {_vertexMap_VEC.size(), _coord_VEC.size(), _color_VEC.size(), _normal_VEC.size(),
                            _texCoord_VEC.size()};
    // One length serves all four offset arrays in the rollback, so they must be equally long on
    // entry.
    const size_t offsets = _coordOffset_VEC.size();
    try {
        _vertexMap_VEC.insert(_vertexMap_VEC.end(), vertexMap.begin(), vertexMap.begin() + nV);
        appendFront(_coord_VEC, coords, 3LL * newNV);
        appendFront(_color_VEC, colors, attributeSize(_colorBinding, 3, newNV, newNT, true));
        appendFront(_normal_VEC, normals, attributeSize(_normalBinding, 3, newNV, newNT, true));
        appendFront(_texCoord_VEC, texCoords, attributeSize(_texCoordBinding, 2, newNV, newNT, false));
        appendLevelOffsets();
    } catch (const std::bad_alloc&) {
        // Nothing of a half-appended level stays.
        _vertexMap_VEC.resize(sizes[0]);
        _coord_VEC.resize(sizes[1]);
        _color_VEC.resize(sizes[2]);
        _normal_VEC.resize(sizes[3]);
        _texCoord_VEC.resize(sizes[4]);
        // The failure may come between two appends, so every array is cut back to its recorded
        // length, whether it had grown or not.
        _coordOffset_VEC.resize(offsets);
        _normalOffset_VEC.resize(offsets);
        _colorOffset_VEC.resize(offsets);
        _texCoordOffset_VEC.resize(offsets);
        throw;
    }
}

// Rebuilds all coarser levels from level 0. False means level 0 is unusable; true also covers
// stopping early, even with no level added.
bool MPG_ClustSurf::buildLevels(int placementMode, int boundaryCollapses) {
    while (getNumberOfLevels() > 1) popLevel();
    if (getNumberOfLevels() != 1) return false;
    // The count below sees a face only at its closing negative index, so an unclosed last face
    // gets its -1 first: 0 1 2 -1 2 1 3 becomes two faces.
    if (!_coordIndex_VEC.empty() && _coordIndex_VEC.back() >= 0) _coordIndex_VEC.push_back(-1);

    // Level 0 must be triangles, each closed by -1.
    int nF = 0;
    {
        int corners = 0;
        for (int c : _coordIndex_VEC) {
            if (c >= 0) {
                ++corners;
                continue;
            }
            // This also refuses an empty face, that is two closing marks in a row.
            if (corners != 3) return false;
            corners = 0;
            ++nF;
        }
    }
    if (nF < 1 || _dimension != 3) return false;
    const int nV0 = getNumberOfVertices(0);
    if (nV0 < 1) return false;

    // Every attribute array must match its binding, so the working copies read within it.
    const MPG_Binding colorBinding = _colorBinding;
    const MPG_Binding normalBinding = _normalBinding;
    const MPG_Binding texCoordBinding = _texCoordBinding;
    const long long colorSize = attributeSize(colorBinding, 3, nV0, nF, true);
    const long long normalSize = attributeSize(normalBinding, 3, nV0, nF, true);
    const long long texCoordSize = attributeSize(texCoordBinding, 2, nV0, nF, false);
    if (colorSize < 0 || normalSize < 0 || texCoordSize < 0) return false;
    // The sizes must match exactly, in floats: per-corner colors on two triangles need 18, so 6
    // colors.
    if (colorSize != 3LL * getNumberOfColors(0) || normalSize != 3LL * getNumberOfNormals(0) ||
        texCoordSize != 2LL * getNumberOfTexCoords(0))
        return false;

    // The working arrays, made once from level 0 and rewritten in place by every simplification.
    {
        std::vector<int> faces;
        faces.reserve(3 * static_cast<size_t>(nF));
        for (int c : _coordIndex_VEC)
            if (c >= 0) faces.push_back(c);
        std::vector<float> coords(_coord_VEC.begin(), _coord_VEC.begin() + 3 * static_cast<long>(nV0));
        // Errors start at zero and the same array goes into every round, so what one round writes
        // is the next one's input.
        std::vector<float> vertexError(static_cast<size_t>(nV0), 0.0f);
        std::vector<float> colors(_color_VEC.begin(), _color_VEC.begin() + static_cast<long>(colorSize));
        std::vector<float> normals(_normal_VEC.begin(), _normal_VEC.begin() + static_cast<long>(normalSize));
        std::vector<float> texCoords(_texCoord_VEC.begin(), _texCoord_VEC.begin() + static_cast<long>(texCoordSize));
        std::vector<int> vertexMap(static_cast<size_t>(nV0), 0);

        // Round k runs with k steps of tolerance: a diagonal of 20 gives 1, 2, 3 and so on.
        const float step = static_cast<float>(smp::_smpBoundingBoxDiagonal(coords.data(), nV0, 3) / 20.0);
        float tolerance = step;
        int nV = nV0;
        int nT = nF;
        int levels = 1;
        // At most nine levels are added, and none once a level is down to 1% of the original
        // vertices: from 5000, the loop ends at 50 or fewer. The 64-bit product cannot overflow.
        while (levels < 10 && static_cast<int64_t>(nV) * 100 > nV0) {
            int newNV = 0;
            int newNT = 0;
            const int ok = smp::_smpSimplify(nV, coords.data(), newNV, nT, faces.data(), newNT,
                                             colorSize > 0 ? colors.data() : nullptr,
                                             normalSize > 0 ? normals.data() : nullptr,
                                             texCoordSize > 0 ? texCoords.data() : nullptr, colorBinding,
                                             normalBinding, texCoordBinding, tolerance, vertexMap.data(),
                                             vertexError.data(), placementMode, boundaryCollapses);
            // A refused simplification leaves nothing to append; the levels so far stand.
            if (ok == 0) return true;
            // No vertex was merged, so the level would repeat the last one.
            if (newNV == nV) return true;
            // These ranges keep the copies in appendLevel inside the working arrays, and the loop
            // after them ensures that every map entry names a vertex of the new level.
            if (newNV < 1 || newNV > nV || newNT < 1 || newNT > nT) return true;
            for (int v = 0; v < nV; ++v)
                if (vertexMap[v] < 0 || vertexMap[v] >= newNV) return true;

            tolerance += step;
            appendLevel(vertexMap, nV, coords, colors, normals, texCoords, newNV, newNT);
            // The survivors sit at the front of the working arrays, so the new counts alone turn
            // this output into the next input.
            nV = newNV;
            nT = newNT;
            ++levels;
        }
        return true;
    }
}
