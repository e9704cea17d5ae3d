#include "PRM_Cone.h"
#include "PRM_Cylinder.h"
#include "PRM_Exception.h"
#include "PRM_Sphere.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

const double kBase0[3] = {0, 0, 0};
const double kRefX[3] = {1, 0, 0};

struct FaceSet {
    std::vector<float> points;
    std::vector<int> coordIndex;

    int numPoints() const { return static_cast<int>(points.size() / 3); }
    std::vector<std::vector<int>> faces() const
    {
        std::vector<std::vector<int>> out(1);
        for (int i : coordIndex) {
            if (i < 0) out.emplace_back();
            else out.back().push_back(i);
        }
        out.pop_back();
        return out;
    }
    std::array<double, 3> point(int i) const { return {points[3 * i], points[3 * i + 1], points[3 * i + 2]}; }
};

FaceSet cone(double r, double h, bool bottom, bool side, double precision)
{
    double base[3] = {0, 0, -h / 2};
    PRM_Cone c(base, kRefX, r, 0.0, h, 360.0);
    FaceSet fs;
    c.buildFaceLists(bottom, side, precision, fs.points, fs.coordIndex);
    return fs;
}

FaceSet cylinder(double r, double h, bool bottom, bool side, bool top, double precision)
{
    double base[3] = {0, 0, -h / 2};
    PRM_Cylinder c(base, kRefX, r, h, 360.0);
    FaceSet fs;
    c.buildFaceLists(bottom, side, top, precision, fs.points, fs.coordIndex);
    return fs;
}

FaceSet sphere(double r, double precision)
{
    PRM_Sphere s(kBase0, kRefX, r, 360.0, 0.0, 180.0);
    FaceSet fs;
    s.buildFaceLists(precision, fs.points, fs.coordIndex);
    return fs;
}

// Vertex numbers with coincident points merged (the cone repeats its apex for every fan triangle).
std::vector<int> weld(const FaceSet& fs)
{
    std::map<std::array<float, 3>, int> first;
    std::vector<int> id(fs.numPoints());
    for (int i = 0; i < fs.numPoints(); ++i) {
        std::array<float, 3> p = {fs.points[3 * i], fs.points[3 * i + 1], fs.points[3 * i + 2]};
        id[i] = first.emplace(p, i).first->second;
    }
    return id;
}

// Every directed edge of the welded mesh occurs once and its reverse occurs once.
void expectClosed(const FaceSet& fs)
{
    std::vector<int> id = weld(fs);
    std::map<std::pair<int, int>, int> halfEdges;
    for (const auto& f : fs.faces())
        for (size_t k = 0; k < f.size(); ++k) ++halfEdges[{id[f[k]], id[f[(k + 1) % f.size()]]}];
    int unpaired = 0, repeated = 0;
    for (const auto& [e, n] : halfEdges) {
        if (n != 1) ++repeated;
        if (halfEdges.count({e.second, e.first}) == 0) ++unpaired;
    }
    EXPECT_EQ(unpaired, 0);
    EXPECT_EQ(repeated, 0);
}

// Signed volume of the surface, the faces fanned about their first corner.
double signedVolume(const FaceSet& fs)
{
    double v = 0;
    for (const auto& f : fs.faces()) {
        auto p0 = fs.point(f[0]);
        for (size_t k = 1; k + 1 < f.size(); ++k) {
            auto p1 = fs.point(f[k]);
            auto p2 = fs.point(f[k + 1]);
            v += p0[0] * (p1[1] * p2[2] - p1[2] * p2[1]) - p0[1] * (p1[0] * p2[2] - p1[2] * p2[0]) +
                 p0[2] * (p1[0] * p2[1] - p1[1] * p2[0]);
        }
    }
    return v / 6.0;
}

// Signed area of a polygon projected onto the x-z plane, seen from +y (positive: counter-clockwise).
double areaSeenFromAbove(const FaceSet& fs, const std::vector<int>& f)
{
    double a = 0;
    for (size_t k = 0; k < f.size(); ++k) {
        auto p = fs.point(f[k]);
        auto q = fs.point(f[(k + 1) % f.size()]);
        // Seen from +y with -z pointing right... use (x, -z) as the plane's axes, which is right-handed from above.
        a += p[0] * (-q[2]) - (-p[2]) * q[0];
    }
    return a / 2;
}

std::vector<int> faceSizes(const FaceSet& fs)
{
    std::vector<int> s;
    for (const auto& f : fs.faces()) s.push_back(static_cast<int>(f.size()));
    return s;
}

} // namespace

TEST(PRM_Shape, CountsClosureAndOrientationAtPrecisionHalf)
{
    const double pi = 3.14159265358979;
    struct Case {
        std::string name;
        FaceSet fs;
        int points;
        int triangles;
        std::vector<int> polygons; // corner counts of the non-triangle faces, in order
        double volume;
    } cases[] = {
        {"cone", cone(1, 2, true, true, 0.5), 58, 29, {29}, pi * 2 / 3},
        {"cylinder", cylinder(1, 2, true, true, true, 0.5), 58, 58, {29, 29}, pi * 2},
        {"sphere", sphere(1, 0.5), 326, 648, {}, pi * 4 / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fs.numPoints(), c.points);
        std::vector<int> sizes = faceSizes(c.fs);
        ASSERT_EQ(sizes.size(), c.triangles + c.polygons.size());
        for (int i = 0; i < c.triangles; ++i) EXPECT_EQ(sizes[i], 3) << "face " << i;
        EXPECT_EQ(std::vector<int>(sizes.begin() + c.triangles, sizes.end()), c.polygons);
        expectClosed(c.fs);
        double v = signedVolume(c.fs);
        EXPECT_GT(v, 0.95 * c.volume);
        EXPECT_LT(v, c.volume);
    }
}

TEST(PRM_Shape, ConeFanMeetsTheApexAndBottomFacesDown)
{
    FaceSet fs = cone(1, 2, true, true, 0.5);
    // Point list: bottom at angle 0, the apex, 28 ring vertices, then 28 apex copies.
    EXPECT_EQ(fs.point(0), (std::array<double, 3>{1, -1, 0}));
    EXPECT_EQ(fs.point(1), (std::array<double, 3>{0, 1, 0}));
    for (int i = 2; i < 30; ++i) EXPECT_FLOAT_EQ(fs.point(i)[1], -1.0f) << i;
    for (int i = 30; i < 58; ++i) EXPECT_EQ(fs.point(i), (std::array<double, 3>{0, 1, 0})) << i;

    auto faces = fs.faces();
    for (int t = 0; t < 29; ++t) {
        int apexCorners = 0;
        for (int v : faces[t]) apexCorners += fs.point(v) == std::array<double, 3>{0, 1, 0};
        EXPECT_EQ(apexCorners, 1) << "triangle " << t;
    }
    const std::vector<int>& bottom = faces[29];
    for (int v : bottom) EXPECT_FLOAT_EQ(fs.point(v)[1], -1.0f);
    EXPECT_LT(areaSeenFromAbove(fs, bottom), 0.0); // clockwise from above: outward facing down
}

TEST(PRM_Shape, CylinderCapsFaceOutward)
{
    FaceSet fs = cylinder(1, 2, true, true, true, 0.5);
    auto faces = fs.faces();
    const std::vector<int>& bottom = faces[58];
    const std::vector<int>& top = faces[59];
    for (int v : bottom) EXPECT_FLOAT_EQ(fs.point(v)[1], -1.0f);
    for (int v : top) EXPECT_FLOAT_EQ(fs.point(v)[1], 1.0f);
    EXPECT_LT(areaSeenFromAbove(fs, bottom), 0.0);
    EXPECT_GT(areaSeenFromAbove(fs, top), 0.0);
}

TEST(PRM_Shape, SphereRingsBandsAndPoles)
{
    FaceSet fs = sphere(1, 0.5);
    // Vertices per latitude, pole to pole in 10-degree bands: rings of 1..9..1 edges per sector.
    std::map<int, int> perLatitude;
    for (int i = 0; i < fs.numPoints(); ++i) {
        double lat = std::acos(std::max(-1.0, std::min(1.0, fs.point(i)[1]))) * 180.0 / 3.14159265358979;
        ++perLatitude[static_cast<int>(std::lround(lat))];
    }
    std::map<int, int> expected = {{0, 1}, {180, 1}};
    for (int k = 1; k <= 9; ++k) {
        expected[10 * k] = 4 * k;
        expected[180 - 10 * k] = 4 * k;
    }
    EXPECT_EQ(perLatitude, expected);
    EXPECT_EQ(fs.point(0), (std::array<double, 3>{0, 1, 0}));
    EXPECT_EQ(fs.point(1)[1], -1.0f);

    int northFans = 0, southFans = 0;
    for (const auto& f : fs.faces())
        for (int v : f) {
            northFans += v == 0;
            southFans += v == 1;
        }
    EXPECT_EQ(northFans, 4);
    EXPECT_EQ(southFans, 4);
}

TEST(PRM_Shape, SegmentCountsFollowPrecisionAndClamp)
{
    // Circle segments of cone and cylinder; the sphere's equator ring and band count.
    struct Case {
        double precision;
        int segments;
        int equator;
        int bands;
    } cases[] = {{0, 71, 84, 42}, {0.5, 29, 36, 18}, {1, 22, 28, 14},
                 {-3, 71, 84, 42}, {7, 22, 28, 14}, {std::nan(""), 71, 84, 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.precision);
        FaceSet cyl = cylinder(1, 2, false, false, true, c.precision);
        ASSERT_EQ(cyl.faces().size(), 1u);
        EXPECT_EQ(cyl.faces()[0].size(), size_t(c.segments));
        FaceSet con = cone(3, 1, true, false, c.precision);
        ASSERT_EQ(con.faces().size(), 1u);
        EXPECT_EQ(con.faces()[0].size(), size_t(c.segments));

        FaceSet sph = sphere(2, c.precision);
        std::map<float, int> levels;
        for (int i = 0; i < sph.numPoints(); ++i) ++levels[sph.point(i)[1]];
        EXPECT_EQ(levels.size(), size_t(c.bands + 1));
        int widest = 0;
        for (const auto& [y, n] : levels) widest = std::max(widest, n);
        EXPECT_EQ(widest, c.equator);
        expectClosed(sph);
        EXPECT_GT(signedVolume(sph), 0);
    }
    // Clamping gives identical lists, not merely equal counts.
    EXPECT_EQ(sphere(1, -3).points, sphere(1, 0).points);
    EXPECT_EQ(sphere(1, 7).coordIndex, sphere(1, 1).coordIndex);
}

TEST(PRM_Shape, PartFlagsSelectFaces)
{
    // bottom, side, top -> face sizes written; the point list is always complete.
    struct Case {
        const char* name;
        std::function<FaceSet()> make;
        std::vector<int> sizes;
    } cases[] = {
        {"cone without side", [] { return cone(1, 2, true, false, 0.5); }, {29}},
        {"cone without bottom", [] { return cone(1, 2, false, true, 0.5); }, std::vector<int>(29, 3)},
        {"cone without bottom and side", [] { return cone(1, 2, false, false, 0.5); }, {}},
        {"cylinder top only", [] { return cylinder(1, 2, false, false, true, 0.5); }, {29}},
        {"cylinder bottom only", [] { return cylinder(1, 2, true, false, false, 0.5); }, {29}},
        {"cylinder nothing", [] { return cylinder(1, 2, false, false, false, 0.5); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaceSet fs = c.make();
        EXPECT_EQ(fs.numPoints(), 58);
        EXPECT_EQ(faceSizes(fs), c.sizes);
    }
}

TEST(PRM_Shape, DegenerateSizesGiveNoPointsAndNoFaces)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    // A radius whose squares underflow gives no finite segment count; a height beyond the float
    // range gives points that cannot be written.
    const double badRadius[] = {0.0, -1.0, nan, inf, -inf, 1e200, 1e-200};
    const double badHeight[] = {0.0, -1.0, nan, inf, -inf, 1e200};
    for (double x : badRadius) {
        SCOPED_TRACE(x);
        for (const FaceSet& fs : {cone(x, 2, true, true, 0.5), cylinder(x, 2, true, true, true, 0.5), sphere(x, 0.5)}) {
            EXPECT_TRUE(fs.points.empty());
            EXPECT_TRUE(fs.coordIndex.empty());
        }
    }
    for (double x : badHeight) {
        SCOPED_TRACE(x);
        for (const FaceSet& fs : {cone(1, x, true, true, 0.5), cylinder(1, x, true, true, true, 0.5)}) {
            EXPECT_TRUE(fs.points.empty());
            EXPECT_TRUE(fs.coordIndex.empty());
        }
    }
    // A huge sweep would need more segments than any tessellation may make.
    double base[3] = {0, 0, -1};
    PRM_Cylinder c(base, kRefX, 1.0, 2.0, 1e12);
    c.setTolerance(2.0, 0.5);
    EXPECT_FALSE(c.tessellate());
    EXPECT_EQ(c.getNumberOfVertices(), 0u);
    // A tolerance far below the sphere's size would need billions of vertices.
    PRM_Sphere s(kBase0, kRefX, 1.0, 360.0, 0.0, 180.0);
    s.setTolerance(5e-6, 0.5); // some 5000 segments per quarter circle
    EXPECT_FALSE(s.tessellate());
    EXPECT_EQ(s.getNumberOfVertices(), 0u);
}

TEST(PRM_Shape, SphereOfMoreThanFourSectorsThrows)
{
    PRM_Sphere s(kBase0, kRefX, 1.0, 450.0, 0.0, 180.0);
    s.setTolerance(2.0, 0.5);
    try {
        s.tessellate();
        FAIL() << "no exception";
    } catch (const COM_Exception& e) {
        EXPECT_STREQ(e.getClassName(), "PRM_Exception");
        EXPECT_EQ(e.getCode(), 9999);
        EXPECT_STREQ(e.getMessage(), "  PRM: Severe internal error contact Orvane support\n");
        ASSERT_EQ(e.getTrace().size(), 1u);
        EXPECT_STREQ(e.getTrace()[0]->_file, "prm_sphere");
        EXPECT_STREQ(e.getTrace()[0]->_text, "");
    }
}

TEST(PRM_Shape, PartialSweepLeavesOnlyTheCutOpen)
{
    // A half sphere (longitudes 0..180): every unpaired edge lies in the cut plane y = 0 (shape
    // coordinates), which is z = 0 after the axis swap.
    PRM_Sphere s(kBase0, kRefX, 1.0, 180.0, 0.0, 180.0);
    FaceSet fs;
    s.buildFaceLists(0.5, fs.points, fs.coordIndex);
    EXPECT_EQ(fs.numPoints(), 2 + 3 * 17 + 2 * 64);
    std::map<std::pair<int, int>, int> halfEdges;
    for (const auto& f : fs.faces())
        for (size_t k = 0; k < f.size(); ++k) ++halfEdges[{f[k], f[(k + 1) % f.size()]}];
    int open = 0;
    for (const auto& [e, n] : halfEdges) {
        EXPECT_EQ(n, 1);
        if (halfEdges.count({e.second, e.first}) == 0) {
            ++open;
            EXPECT_NEAR(fs.point(e.first)[2], 0.0, 1e-5);
            EXPECT_NEAR(fs.point(e.second)[2], 0.0, 1e-5);
        }
    }
    EXPECT_EQ(open, 2 * 18);
    EXPECT_GT(signedVolume(fs), 0);
}

namespace {

// A point of a cone or cylinder of radius r at the shape's height z and angle degrees, written
// as (x, z, -y); angles turn into radians by the factor 0.0174533.
std::array<double, 3> sweptPoint(double r, double z, double angle)
{
    double rad = angle * 0.0174533;
    return {float(r * std::cos(rad)), float(z), -float(r * std::sin(rad))};
}

} // namespace

TEST(PRM_Shape, CylinderPointAndFaceOrder)
{
    // Vertices: the top and bottom at angle 0, the 28 further top-ring vertices, the 28 further
    // bottom-ring vertices. Faces: two triangles per segment, then the bottom cap in reverse ring
    // order, then the top cap in ring order.
    FaceSet fs = cylinder(1, 2, true, true, true, 0.5);
    const double step = 360.0 / 29;
    ASSERT_EQ(fs.numPoints(), 58);
    EXPECT_EQ(fs.point(0), sweptPoint(1, 1, 0));
    EXPECT_EQ(fs.point(1), sweptPoint(1, -1, 0));
    for (int k = 1; k < 29; ++k) {
        EXPECT_EQ(fs.point(k + 1), sweptPoint(1, 1, k * step)) << k;
        EXPECT_EQ(fs.point(k + 29), sweptPoint(1, -1, k * step)) << k;
    }
    auto top = [](int k) { return k % 29 == 0 ? 0 : k + 1; };
    auto bottom = [](int k) { return k % 29 == 0 ? 1 : k + 29; };
    std::vector<int> expected;
    for (int k = 0; k < 29; ++k)
        expected.insert(expected.end(), {top(k), bottom(k), bottom(k + 1), -1, top(k), bottom(k + 1), top(k + 1), -1});
    for (int k = 28; k >= 0; --k) expected.push_back(bottom(k));
    expected.push_back(-1);
    for (int k = 0; k < 29; ++k) expected.push_back(top(k));
    expected.push_back(-1);
    EXPECT_EQ(fs.coordIndex, expected);
}

TEST(PRM_Shape, ConePointAndFaceOrder)
{
    // Vertices: the bottom at angle 0, the apex, 28 ring vertices, then one apex copy per fan
    // triangle after the first, made as the fan goes round.
    FaceSet fs = cone(1, 2, true, true, 0.5);
    const double step = 360.0 / 29;
    ASSERT_EQ(fs.numPoints(), 58);
    for (int k = 1; k < 29; ++k) EXPECT_EQ(fs.point(k + 1), sweptPoint(1, -1, k * step)) << k;
    auto ring = [](int k) { return k % 29 == 0 ? 0 : k + 1; };
    auto apex = [](int k) { return k == 0 ? 1 : k + 29; };
    std::vector<int> expected;
    for (int k = 0; k < 29; ++k) expected.insert(expected.end(), {apex(k), ring(k), ring(k + 1), -1});
    for (int k = 28; k >= 0; --k) expected.push_back(ring(k));
    expected.push_back(-1);
    EXPECT_EQ(fs.coordIndex, expected);
}

TEST(PRM_Shape, SpherePointAndFaceOrder)
{
    // Vertices: north pole, south pole, the 17 inner vertices of meridians 0 to 3 (meridian 4
    // is meridian 0), then the inner ring vertices sector by sector, north to south.
    FaceSet fs = sphere(1, 0.5);
    ASSERT_EQ(fs.numPoints(), 326);
    auto meridian = [](int s, int k) { return k == 0 ? 0 : k == 18 ? 1 : 2 + 17 * (s % 4) + k - 1; };
    const double rad = 0.0174533;
    for (int s = 0; s < 4; ++s)
        for (int k = 1; k < 18; ++k) {
            double lat = 10.0 * k * rad, lon = 90.0 * s * rad;
            std::array<double, 3> p = {float(std::sin(lat) * std::cos(lon)), float(std::cos(lat)),
                                       -float(std::sin(lat) * std::sin(lon))};
            EXPECT_EQ(fs.point(meridian(s, k)), p) << s << " " << k;
        }
    // Ring vertices from index 70: per sector, per latitude 20..160, the inner vertices of a ring
    // of min(k, 18 - k) edges (latitude 10 k) spread evenly over the sector's 90 degrees.
    int next = 70;
    for (int s = 0; s < 4; ++s)
        for (int k = 2; k <= 16; ++k) {
            const int edges = std::min(k, 18 - k);
            for (int j = 1; j < edges; ++j, ++next) {
                double lat = 10.0 * k * rad, lon = (90.0 * s + j * (90.0 / edges)) * rad;
                std::array<double, 3> p = {float(std::sin(lat) * std::cos(lon)), float(std::cos(lat)),
                                           -float(std::sin(lat) * std::sin(lon))};
                EXPECT_EQ(fs.point(next), p) << "sector " << s << " latitude " << 10 * k << " vertex " << j;
            }
        }
    EXPECT_EQ(next, 326);

    auto faces = fs.faces();
    ASSERT_EQ(faces.size(), 648u);
    const struct {
        size_t face;
        std::vector<int> corners;
    } cases[] = {
        {0, {0, meridian(0, 1), meridian(1, 1)}},         // north fan of sector 0
        {1, {meridian(0, 1), meridian(0, 2), 70}},        // band 10..20: two pairs' worth, then the fan
        {2, {meridian(0, 1), 70, meridian(1, 1)}},
        {3, {meridian(1, 1), 70, meridian(1, 2)}},
        {161, {meridian(0, 17), 1, meridian(1, 17)}},     // south fan of sector 0
        {162, {0, meridian(1, 1), meridian(2, 1)}},       // north fan of sector 1
        {486, {0, meridian(3, 1), meridian(4, 1)}},       // sector 3 closes on meridian 0
        {647, {meridian(3, 17), 1, meridian(4, 17)}},
    };
    for (const auto& c : cases) EXPECT_EQ(faces[c.face], c.corners) << "face " << c.face;
}
