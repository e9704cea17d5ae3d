/*
 * Builds a sphere, or a zone of one, as vertices and edge chains that the base class turns into
 * faces. tessellate cuts the longitude sweep into sectors of at most 90 degrees and the latitudes
 * into equal bands, makes the meridian chains first, then walks each sector from north to south,
 * stitching the ring above a band to the ring below it. Neighbouring sectors read their common
 * meridian from the same chain, so they share its edges. The tolerance must be set before
 * tessellate runs, since the segment count comes from it.
 */
#include "PRM_Sphere.h"

#include "PRM_Exception.h"

#include <cmath>
#include <new>

namespace {
const double kDegreesToRadians = 0.0174533;
}

PRM_Sphere::PRM_Sphere(const double centre[3], const double referenceDirection[3], double radius,
                       double longitudeSweep, double latitudeFrom, double latitudeTo)
    : PRM_Shape(centre, referenceDirection), _radius(radius), _longitudeSweep(longitudeSweep),
      _latitudeFrom(latitudeFrom), _latitudeTo(latitudeTo)
{
}

PRM_Vertex* PRM_Sphere::vertexAt(double latitude, double longitude)
{
    double lat = latitude * kDegreesToRadians;
    return vertexOnAxis(_radius * std::cos(lat), _radius * std::sin(lat), longitude);
}

int PRM_Sphere::ringEdgeCount(double lat, double latStep, double lonStep, int g) const
{
    // With g = 4, latStep = 22.5 and lonStep = 90, latitude 90 gives m = 0, k = 4 and 4 edges;
    // latitude 45 gives m = 2, k = 2 and 2 edges.
    if (lat <= 0.0 || lat >= 180.0) return 0;
    double d = lat - 90.0;
    // Added-up latitudes can land a hair past 90; without the snap, ceil would make m = 1 there
    // and cost the equator ring an edge.
    if (std::fabs(d) < 0.01 * latStep) d = 0.0;
    int m = static_cast<int>(std::fabs(std::ceil(d / latStep)));
    int k = g - m;
    if (k < 1) k = 1;
    return static_cast<int>(std::ceil(lonStep * k / 90.0));
}

bool PRM_Sphere::tessellate()
{
    clear();
    // The negated comparison also rejects NaN, as do those on the latitudes below.
    if (!(_longitudeSweep > 0.0) || !std::isfinite(_longitudeSweep)) return false;
    double sectorCount = std::ceil(_longitudeSweep / 90.0);
    // Compared while still a double, so a huge sweep is refused before the cast to int. A sweep of
    // 360 gives 4 sectors; 361 gives 5 and throws.
    if (sectorCount > 4.0) {
        PRM_Exception e(9999, "  PRM: Severe internal error contact Orvane support\n");
        e.addTrace("prm_sphere", "", __LINE__);
        throw e;
    }
    if (!(_latitudeFrom >= 0.0) || !(_latitudeTo <= 180.0) || !(_latitudeFrom < _latitudeTo)) return false;
    // The vertex count grows with the square of g: 2 g bands of rings of up to g edges.
    int g = PRM_segmentCount(_radius, _tolerance, 0.8660254, 4.0, maxSphereQuarterSegments);
    if (g < 0) return false;

    double span = _latitudeTo - _latitudeFrom;
    // span <= 180 keeps bands within 2 g.
    int bands = static_cast<int>(std::ceil(span / (90.0 / g)));
    // Rounding the count up only narrows the bands: g = 4 and a span of 100 give ceil(100 / 22.5)
    // = 5 bands of 20 degrees.
    double latStep = span / bands;
    int sectors = static_cast<int>(sectorCount);
    double lonStep = _longitudeSweep / sectors;

    try {
        PRM_Vertex* north = _latitudeFrom == 0.0 ? vertexAt(0.0, 0.0) : nullptr;
        PRM_Vertex* south = _latitudeTo == 180.0 ? vertexAt(180.0, 0.0) : nullptr;

        // The band edges of every meridian, north to south.
        std::vector<std::vector<PRM_Edge*>> meridian(sectors + 1);
        for (int s = 0; s <= sectors; ++s) {
            // A full turn closes on itself: the last meridian reuses the first one's edges, so no
            // seam of doubled vertices appears.
            if (s == 4 && _longitudeSweep == 360.0) {
                meridian[s] = meridian[0];
                continue;
            }
            double lon = s * lonStep;
            PRM_Vertex* top = north != nullptr ? north : vertexAt(_latitudeFrom, lon);
            PRM_Vertex* bottom = south != nullptr ? south : vertexAt(_latitudeTo, lon);
            meridian[s].reserve(bands);
            collectChain(makeMeridianChain(lon, _latitudeFrom, bands, latStep, top, bottom), meridian[s]);
        }

        for (int s = 0; s < sectors; ++s) {
            const std::vector<PRM_Edge*>& left = meridian[s];
            const std::vector<PRM_Edge*>& right = meridian[s + 1];
            double lon = s * lonStep;
            double lat = _latitudeFrom;
            int count = ringEdgeCount(lat, latStep, lonStep, g);
            PRM_Edge* upper = makeParallelChain(lat, lon, count, count > 0 ? lonStep / count : 0.0, left[0]->a, right[0]->a);
            for (int band = 0; band < bands; ++band) {
                // The last ring takes the exact end latitude, not the running sum, so that
                // ringEdgeCount sees 180 and returns 0 at the pole.
                lat = band == bands - 1 ? _latitudeTo : lat + latStep;
                count = ringEdgeCount(lat, latStep, lonStep, g);
                PRM_Edge* lower =
                    makeParallelChain(lat, lon, count, count > 0 ? lonStep / count : 0.0, left[band]->b, right[band]->b);
                // lat - latStep is the band's upper latitude. Away from the equator, the swap puts
                // the ring nearer the pole, with no more edges than the other, first.
                if (lat - latStep < 90.0) stitchChains(upper, lower, left[band], right[band], 0);
                else stitchChains(lower, upper, left[band], right[band], 1);
                upper = lower;
            }
        }
    } catch (const std::bad_alloc&) {
        throwOutOfMemory("prm_sphere", __LINE__);
    }
    return true;
}

void PRM_Sphere::buildFaceLists(double precision, std::vector<float>& points, std::vector<int>& coordIndex)
{
    setTolerance(2.0 * _radius, precision);
    tessellate();
    writeFaceLists(false, true, false, points, coordIndex);
}

void PRM_Sphere::build(WRL_Node* node, double precision)
{
    setTolerance(2.0 * _radius, precision);
    tessellate();
    buildIndexedFaceSet(node, false, true, false);
}
