#ifndef PRM_SPHERE_H
#define PRM_SPHERE_H

#include "PRM_Shape.h"

// A sphere (or a zone of one) about the centre; latitude 0 is the +U pole, 180 the -U pole,
// longitudes are measured from the reference direction A.
class PRM_Sphere : public PRM_Shape {
public:
    PRM_Sphere(const double centre[3], const double referenceDirection[3], double radius,
               double longitudeSweep, double latitudeFrom, double latitudeTo);

    // (latitude, longitude) in degrees.
    PRM_Vertex* vertexAt(double latitude, double longitude) override;

    // setTolerance(2 x radius, precision), tessellate, buildIndexedFaceSet(side only).
    void build(WRL_Node* node, double precision);
    void buildFaceLists(double precision, std::vector<float>& points, std::vector<int>& coordIndex);
    // Makes the records at the current tolerance; false, and nothing made, for a degenerate
    // sphere. A sweep needing more than four 90-degree sectors throws PRM_Exception.
    bool tessellate();

private:
    // Edge count of one sector's ring at latitude lat (0 at a pole).
    int ringEdgeCount(double lat, double latStep, double lonStep, int g) const;

    double _radius;
    double _longitudeSweep;
    double _latitudeFrom;
    double _latitudeTo;
};

#endif
