/*
 * Swaps primitive geometry for face sets while a traversal runs. callback picks a converter by
 * node type name, and each converter hands convert a small fill function that knows one primitive.
 * convert looks the node up in _converted, builds and fills a face set only on a miss, and in both
 * cases passes the result to replaceGeometry. The box is written out directly from constants,
 * while the round shapes are built by the PRM classes from the node's fields and the stored
 * precision.
 */
#include "CLN_PrimitiveConverter.h"

#include "PRM_Cone.h"
#include "PRM_Cylinder.h"
#include "PRM_Sphere.h"
#include "WRL_Catalogue.h"
#include "WRL_DataValue.h"
#include "WRL_Node.h"
#include "WRL_State2.h"
#include "WRL_Reader.h"

#include <cstring>

namespace {

const double kCentre[3] = {0.0, 0.0, 0.0};
const double kReferenceDirection[3] = {1.0, 0.0, 0.0};

// The six faces of a box over the eight corners in their fixed order, counter-clockwise from outside.
const int kBoxFaces[30] = {3, 2, 1, 0, -1, 1, 5, 4, 0, -1, 2, 6, 5, 1, -1,
                           3, 7, 6, 2, -1, 0, 4, 7, 3, -1, 6, 7, 4, 5, -1};

// position must name an SFFloat field of the node's own type, since the WRL_fieldPosition
// constants belong to one node type each.
float floatField(const WRL_Node* node, int position)
{
    return node->getFieldDataValue(position)->getSFFloat();
}

bool boolField(const WRL_Node* node, int position)
{
    return node->getFieldDataValue(position)->getSFBool();
}

} // namespace

CLN_PrimitiveConverter::CLN_PrimitiveConverter(double precision) : _precision(precision) {}

CLN_PrimitiveConverter::~CLN_PrimitiveConverter() {}

// Acts before the children are visited and ignores other phases, so a visit converts once. An
// IndexedFaceSet matches none of the names, so a geometry already replaced is left alone if it
// comes by again.
int CLN_PrimitiveConverter::callback(int phase, WRL_State2* pState, WRL_Node* pNode)
{
    if (phase != e_preOrder) return e_continueTraversal;
    const char* type = pNode->getNodeDefinitionName();
    if (std::strcmp(type, "Sphere") == 0) convertSphere(pState, pNode);
    else if (std::strcmp(type, "Cylinder") == 0) convertCylinder(pState, pNode);
    else if (std::strcmp(type, "Cone") == 0) convertCone(pState, pNode);
    else if (std::strcmp(type, "Box") == 0) convertBox(pState, pNode);
    return e_continueTraversal;
}

void CLN_PrimitiveConverter::replaceGeometry(WRL_State2* pState, WRL_Node* pFaceSet)
{
    WRL_State2Utilities::setEnclosingShapeGeometry(pState, pFaceSet);
}

// fill is a plain function pointer, so the lambdas passed in can't capture anything; that is why
// the precision travels as an argument, even to the box, which ignores it.
void CLN_PrimitiveConverter::convert(WRL_State2* pState, WRL_Node* pNode,
                                     void (*fill)(const WRL_Node* pPrimitive, WRL_Node* pFaceSet, double precision))
{
    // The key is the node's address, not its name: two Shapes using one Sphere node share one face
    // set, while two equal Spheres get one each.
    auto it = _converted.find(pNode);
    WRL_Node* faceSet;
    if (it != _converted.end()) {
        faceSet = it->second;
    } else {
        faceSet = new WRL_Node(WRL_pNodeDefinition_IndexedFaceSet, pNode->getName(), pNode->getGraph());
        _converted[pNode] = faceSet;
        WRL_adoptNode(faceSet);
        fill(pNode, faceSet, _precision);
    }
    // Needed on a hit too, because each use sits in its own Shape and that Shape still points to
    // the primitive.
    replaceGeometry(pState, faceSet);
}

void CLN_PrimitiveConverter::convertBox(WRL_State2* pState, WRL_Node* pNode)
{
    convert(pState, pNode, [](const WRL_Node* box, WRL_Node* faceSet, double) {
        const float* size = box->getFieldDataValue(WRL_fieldPosition_Box_size)->getSFVec3f();
        // The box is centred on the origin: size 2 4 6 gives half sizes 1, 2, 3, so corner 0 is
        // (-1, -2, -3) and corner 6 is (1, 2, 3).
        const float hx = size[0] * 0.5f, hy = size[1] * 0.5f, hz = size[2] * 0.5f;
        WRL_Node* coordinate = new WRL_Node(WRL_pNodeDefinition_Coordinate, nullptr, faceSet->getGraph());
        WRL_adoptNode(coordinate);
        faceSet->getFieldDataValueForWrite(WRL_fieldPosition_IndexedFaceSet_coord)->setSFNode(coordinate);
        std::vector<float>& points =
            coordinate->getFieldDataValueForWrite(WRL_fieldPosition_Coordinate_point)->getMFVec3fForWrite()->_value_VEC;
        // kBoxFaces refers to the corners by this order: 0 to 3 go round the -hz side, and corner
        // i + 4 lies opposite corner i on the +hz side. Reordering them would twist or flip faces.
        points.assign({-hx, -hy, -hz, hx, -hy, -hz, hx, hy, -hz, -hx, hy, -hz,
                       -hx, -hy, hz, hx, -hy, hz, hx, hy, hz, -hx, hy, hz});
        std::vector<int32_t>& coordIndex =
            faceSet->getFieldDataValueForWrite(WRL_fieldPosition_IndexedFaceSet_coordIndex)->getMFInt32ForWrite()->_value_VEC;
        // 30 entries are six faces of four corner indices, each closed by -1.
        coordIndex.assign(kBoxFaces, kBoxFaces + 30);
    });
}

void CLN_PrimitiveConverter::convertCone(WRL_State2* pState, WRL_Node* pNode)
{
    convert(pState, pNode, [](const WRL_Node* cone, WRL_Node* faceSet, double precision) {
        const double r = floatField(cone, WRL_fieldPosition_Cone_bottomRadius);
        const double h = floatField(cone, WRL_fieldPosition_Cone_height);
        const double base[3] = {0.0, 0.0, -h / 2};
        PRM_Cone(base, kReferenceDirection, r, 0.0, h, 360.0)
            .build(faceSet, boolField(cone, WRL_fieldPosition_Cone_bottom), boolField(cone, WRL_fieldPosition_Cone_side),
                   precision);
    });
}

void CLN_PrimitiveConverter::convertCylinder(WRL_State2* pState, WRL_Node* pNode)
{
    convert(pState, pNode, [](const WRL_Node* cylinder, WRL_Node* faceSet, double precision) {
        const double r = floatField(cylinder, WRL_fieldPosition_Cylinder_radius);
        const double h = floatField(cylinder, WRL_fieldPosition_Cylinder_height);
        const double base[3] = {0.0, 0.0, -h / 2};
        PRM_Cylinder(base, kReferenceDirection, r, h, 360.0)
            .build(faceSet, boolField(cylinder, WRL_fieldPosition_Cylinder_bottom),
                   boolField(cylinder, WRL_fieldPosition_Cylinder_side), boolField(cylinder, WRL_fieldPosition_Cylinder_top),
                   precision);
    });
}

void CLN_PrimitiveConverter::convertSphere(WRL_State2* pState, WRL_Node* pNode)
{
    convert(pState, pNode, [](const WRL_Node* sphere, WRL_Node* faceSet, double precision) {
        PRM_Sphere(kCentre, kReferenceDirection, floatField(sphere, WRL_fieldPosition_Sphere_radius), 360.0, 0.0, 180.0)
            .build(faceSet, precision);
    });
}
