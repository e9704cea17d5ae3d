#ifndef CLN_PRIMITIVECONVERTER_H
#define CLN_PRIMITIVECONVERTER_H

#include <map>

class WRL_Node;
class WRL_State2;

// Scene pass that replaces every Box, Cone, Cylinder and Sphere geometry by an IndexedFaceSet:
// a Box as 8 points and 6 quadrilaterals, the others tessellated at the given precision (0..1).
// A primitive reached again through USE gets the IndexedFaceSet made at its first visit.
// Run it with WRL_runTraversal(scene, &converter). A degenerate primitive (size zero, negative,
// not finite) becomes an IndexedFaceSet without points and faces. The tessellator may throw
// PRM_Exception (memory exhausted).
class CLN_PrimitiveConverter {
public:
    explicit CLN_PrimitiveConverter(double precision);
    ~CLN_PrimitiveConverter();

    int callback(int phase, WRL_State2* pState, WRL_Node* pNode);

    void convertBox(WRL_State2* pState, WRL_Node* pNode);
    void convertCone(WRL_State2* pState, WRL_Node* pNode);
    void convertCylinder(WRL_State2* pState, WRL_Node* pNode);
    void convertSphere(WRL_State2* pState, WRL_Node* pNode);
    // Stores the face set as the geometry of the Shape that encloses the node being visited.
    void replaceGeometry(WRL_State2* pState, WRL_Node* pFaceSet);

    const std::map<WRL_Node*, WRL_Node*>& getConverted() const { return _converted; }


private:
    // Puts the face set made for pNode in its place; the first time it is made (mapped, named
    // and scoped like pNode) and filled by fill.
    void convert(WRL_State2* pState, WRL_Node* pNode,
                 void (*fill)(const WRL_Node* pPrimitive, WRL_Node* pFaceSet, double precision));

    double _precision;
    std::map<WRL_Node*, WRL_Node*> _converted;
};

#endif
