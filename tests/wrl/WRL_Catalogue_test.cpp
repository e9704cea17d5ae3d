#include "WRL_Catalogue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "WRL_DataValue.h"
#include "WRL_Node.h"

namespace {

// Counts the globals that no longer hold their unset value (-1 or NULL).
int countSetGlobals()
{
    int set = WRL_pBuiltInNodeDefinitionTable != NULL;
#define WRL_NODE(N) set += (WRL_nodeIndex_##N != -1) + (WRL_pNodeDefinition_##N != NULL);
#define WRL_EVENTIN(N, e, t) set += WRL_eventInPosition_##N##_##e != -1;
#define WRL_EVENTOUT(N, e, t) set += WRL_eventOutPosition_##N##_##e != -1;
#define WRL_FIELD(N, f, t, ...) set += WRL_fieldPosition_##N##_##f != -1;
#define WRL_EXPOSEDFIELD(N, f, t, ...)                                                             \
    set += (WRL_fieldPosition_##N##_##f != -1) + (WRL_eventInPosition_##N##_set_##f != -1) +         \
           (WRL_eventOutPosition_##N##_##f##_changed != -1) + (WRL_pEventIn_##N##_set_##f != NULL) + \
           (WRL_pEventOut_##N##_##f##_changed != NULL);
#include "WRL_Catalogue.def"
    return set;
}

// A fresh process (re-executed binary) sees the globals as static initialisation left them.
TEST(WRL_CatalogueUnbuilt, EveryGlobalIsUnsetBeforeTheBuild)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(countSetGlobals() == 0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

class WRL_Catalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() { WRL_createBuiltInNodeDefinitions(); }

    static const WRL_DataValue* defaultOf(const WRL_NodeDefinition* pDefinition, int32_t position)
    {
        return pDefinition->getField(position)->getDefaultValue();
    }
};

TEST_F(WRL_Catalogue, TypesSitInByteOrderOfTheirNames)
{
    static const char* const names[] = {
        "Anchor", "Appearance", "AudioClip", "Background", "Billboard", "Box", "Collision", "Color",
        "ColorInterpolator", "Cone", "Coordinate", "CoordinateInterpolator", "Cylinder", "CylinderSensor",
        "DirectionalLight", "ElevationGrid", "Extrusion", "Fog", "FontStyle", "Group", "ImageTexture",
        "IndexedFaceSet", "IndexedLineSet", "Inline", "LOD", "Material", "MovieTexture", "NavigationInfo",
        "Normal", "NormalInterpolator", "OrientationInterpolator", "PixelTexture", "PlaneSensor",
        "PointLight", "PointSet", "PositionInterpolator", "ProximitySensor", "ScalarInterpolator", "Script",
        "Shape", "Sound", "Sphere", "SphereSensor", "SpotLight", "Switch", "Text", "TextureCoordinate",
        "TextureTransform", "TimeSensor", "TouchSensor", "Transform", "Viewpoint", "VisibilitySensor",
        "WorldInfo"};
    WRL_NodeDefinitionTable* pTable = WRL_pBuiltInNodeDefinitionTable;
    ASSERT_NE(pTable, nullptr);
    for (int i = 0; i < 54; ++i) {
        EXPECT_EQ(pTable->getNodeDefinitionIndex(names[i]), i) << names[i];
        EXPECT_STREQ(pTable->getNodeDefinition(i)->getName(), names[i]);
    }
    EXPECT_EQ(pTable->getNodeDefinitionIndex("Scripts"), -1);
    EXPECT_EQ(pTable->getNodeDefinitionIndex("shape"), -1);

    struct { int32_t index; WRL_NodeDefinition* pDefinition; int expected; } types[] = {
        {WRL_nodeIndex_Anchor, WRL_pNodeDefinition_Anchor, 0},
        {WRL_nodeIndex_Coordinate, WRL_pNodeDefinition_Coordinate, 10},
        {WRL_nodeIndex_ImageTexture, WRL_pNodeDefinition_ImageTexture, 20},
        {WRL_nodeIndex_IndexedFaceSet, WRL_pNodeDefinition_IndexedFaceSet, 21},
        {WRL_nodeIndex_PixelTexture, WRL_pNodeDefinition_PixelTexture, 31},
        {WRL_nodeIndex_Shape, WRL_pNodeDefinition_Shape, 39},
        {WRL_nodeIndex_WorldInfo, WRL_pNodeDefinition_WorldInfo, 53},
    };
    for (const auto& t : types) {
        EXPECT_EQ(t.index, t.expected);
        EXPECT_EQ(t.pDefinition, pTable->getNodeDefinition(t.expected));
    }
}

TEST_F(WRL_Catalogue, TotalsOfEntries)
{
    int fields = 0, exposed = 0, eventIns = 0, eventOuts = 0;
    for (int i = 0; i < 54; ++i) {
        WRL_NodeDefinition* pDefinition = WRL_pBuiltInNodeDefinitionTable->getNodeDefinition(i);
        fields += pDefinition->getFieldCount();
        eventIns += pDefinition->getEventInCount();
        eventOuts += pDefinition->getEventOutCount();
        for (int f = 0; f < pDefinition->getFieldCount(); ++f) exposed += pDefinition->getField(f)->isExposed();
    }
    EXPECT_EQ(fields, 238);
    EXPECT_EQ(exposed, 153);
    EXPECT_EQ(eventIns, 184);
    EXPECT_EQ(eventOuts, 196);
}

TEST_F(WRL_Catalogue, PositionGlobalsOtherModulesRead)
{
    struct { const char* name; int32_t value; int32_t expected; } positions[] = {
#define P(global, expected) {#global, global, expected}
        P(WRL_fieldPosition_Appearance_material, 0),
        P(WRL_fieldPosition_Appearance_texture, 1),
        P(WRL_fieldPosition_Box_size, 0),
        P(WRL_fieldPosition_Color_color, 0),
        P(WRL_fieldPosition_Cone_bottomRadius, 0),
        P(WRL_fieldPosition_Cone_height, 1),
        P(WRL_fieldPosition_Cone_side, 2),
        P(WRL_fieldPosition_Cone_bottom, 3),
        P(WRL_fieldPosition_Coordinate_point, 0),
        P(WRL_fieldPosition_Cylinder_bottom, 0),
        P(WRL_fieldPosition_Cylinder_height, 1),
        P(WRL_fieldPosition_Cylinder_radius, 2),
        P(WRL_fieldPosition_Cylinder_side, 3),
        P(WRL_fieldPosition_Cylinder_top, 4),
        P(WRL_fieldPosition_ImageTexture_url, 0),
        P(WRL_fieldPosition_ImageTexture_repeatS, 1),
        P(WRL_fieldPosition_ImageTexture_repeatT, 2),
        P(WRL_fieldPosition_IndexedFaceSet_color, 0),
        P(WRL_fieldPosition_IndexedFaceSet_coord, 1),
        P(WRL_fieldPosition_IndexedFaceSet_normal, 2),
        P(WRL_fieldPosition_IndexedFaceSet_texCoord, 3),
        P(WRL_fieldPosition_IndexedFaceSet_ccw, 4),
        P(WRL_fieldPosition_IndexedFaceSet_colorIndex, 5),
        P(WRL_fieldPosition_IndexedFaceSet_colorPerVertex, 6),
        P(WRL_fieldPosition_IndexedFaceSet_convex, 7),
        P(WRL_fieldPosition_IndexedFaceSet_coordIndex, 8),
        P(WRL_fieldPosition_IndexedFaceSet_creaseAngle, 9),
        P(WRL_fieldPosition_IndexedFaceSet_normalIndex, 10),
        P(WRL_fieldPosition_IndexedFaceSet_normalPerVertex, 11),
        P(WRL_fieldPosition_IndexedFaceSet_solid, 12),
        P(WRL_fieldPosition_IndexedFaceSet_texCoordIndex, 13),
        P(WRL_fieldPosition_IndexedLineSet_coordIndex, 4),
        P(WRL_fieldPosition_Material_diffuseColor, 1),
        P(WRL_fieldPosition_Normal_vector, 0),
        P(WRL_fieldPosition_PixelTexture_image, 0),
        P(WRL_fieldPosition_PixelTexture_repeatS, 1),
        P(WRL_fieldPosition_PixelTexture_repeatT, 2),
        P(WRL_fieldPosition_Shape_appearance, 0),
        P(WRL_fieldPosition_Shape_geometry, 1),
        P(WRL_fieldPosition_Sphere_radius, 0),
        P(WRL_fieldPosition_TextureCoordinate_point, 0),
        P(WRL_fieldPosition_Transform_center, 0),
        P(WRL_fieldPosition_Transform_rotation, 2),
        P(WRL_fieldPosition_Transform_scale, 3),
        P(WRL_fieldPosition_Transform_scaleOrientation, 4),
        P(WRL_fieldPosition_Transform_translation, 5),
        P(WRL_fieldPosition_ElevationGrid_height, 6),
        // An exposedField's three positions are counted in three lists.
        P(WRL_fieldPosition_Anchor_children, 0),
        P(WRL_eventInPosition_Anchor_set_children, 2),
        P(WRL_eventOutPosition_Anchor_children_changed, 0),
        P(WRL_eventInPosition_IndexedFaceSet_set_colorIndex, 0),
        P(WRL_eventInPosition_IndexedFaceSet_set_coordIndex, 1),
        P(WRL_eventInPosition_IndexedFaceSet_set_normalIndex, 2),
        P(WRL_eventInPosition_IndexedFaceSet_set_texCoordIndex, 3),
        P(WRL_eventInPosition_IndexedFaceSet_set_color, 4),
        P(WRL_eventInPosition_IndexedFaceSet_set_coord, 5),
        P(WRL_eventInPosition_IndexedFaceSet_set_normal, 6),
        P(WRL_eventInPosition_IndexedFaceSet_set_texCoord, 7),
        P(WRL_eventOutPosition_IndexedFaceSet_color_changed, 0),
        P(WRL_eventOutPosition_IndexedFaceSet_coord_changed, 1),
        P(WRL_eventOutPosition_IndexedFaceSet_normal_changed, 2),
        P(WRL_eventOutPosition_IndexedFaceSet_texCoord_changed, 3),
        P(WRL_eventInPosition_Fog_set_bind, 3),
        P(WRL_eventOutPosition_Fog_isBound, 3),
        P(WRL_eventInPosition_Viewpoint_set_bind, 0),
        P(WRL_eventOutPosition_Viewpoint_bindTime, 4),
        P(WRL_eventOutPosition_Viewpoint_isBound, 5),
        P(WRL_eventInPosition_Text_set_string, 0),
        P(WRL_eventOutPosition_Text_string_changed, 0),
#undef P
    };
    for (const auto& p : positions) EXPECT_EQ(p.value, p.expected) << p.name;
}

TEST_F(WRL_Catalogue, EntryCountsOfTypesWithDeviations)
{
    struct { const char* name; WRL_NodeDefinition* pDefinition; int fields, eventIns, eventOuts; } types[] = {
        {"IndexedFaceSet", WRL_pNodeDefinition_IndexedFaceSet, 14, 8, 4},
        {"Shape", WRL_pNodeDefinition_Shape, 2, 0, 0},
        {"Text", WRL_pNodeDefinition_Text, 4, 1, 1},
        {"ElevationGrid", WRL_pNodeDefinition_ElevationGrid, 13, 4, 3},
        {"Transform", WRL_pNodeDefinition_Transform, 8, 8, 6},
    };
    for (const auto& t : types) {
        EXPECT_EQ(t.pDefinition->getFieldCount(), t.fields) << t.name;
        EXPECT_EQ(t.pDefinition->getEventInCount(), t.eventIns) << t.name;
        EXPECT_EQ(t.pDefinition->getEventOutCount(), t.eventOuts) << t.name;
    }
}

// Each position global names the entry at that position, with the declared type and kind, and the
// exposedField's event globals are the entries themselves.
TEST_F(WRL_Catalogue, EveryGlobalNamesItsEntry)
{
    WRL_NodeDefinition* pDefinition = NULL;
    auto checkField = [&](const char* name, int32_t position, WRL_DataValueType type, bool exposed) {
        ASSERT_EQ(pDefinition->findField(name), position) << pDefinition->getName() << "." << name;
        WRL_Field* pField = pDefinition->getField(position);
        EXPECT_EQ(pField->isExposed(), exposed) << name;
        EXPECT_EQ(pField->getDefaultValue()->getType(), type) << name;
        EXPECT_TRUE(pField->getDefaultValue()->isReadOnly()) << name;
    };
    auto checkEvent = [&](bool out, const char* name, int32_t position, WRL_DataValueType type, bool exposedPart,
                          WRL_Event* pExpected) {
        std::string where = std::string(pDefinition->getName()) + "." + name;
        ASSERT_EQ(out ? pDefinition->findEventOut(name) : pDefinition->findEventIn(name), position) << where;
        WRL_Event* pEvent = out ? pDefinition->getEventOut(position) : pDefinition->getEventIn(position);
        EXPECT_EQ(pEvent->isOut(), out ? 1 : 0) << where;
        EXPECT_EQ(pEvent->isExposedPart(), exposedPart) << where;
        EXPECT_EQ(pEvent->getValue()->getType(), type) << where;
        EXPECT_FALSE(pEvent->getValue()->isReadOnly()) << where;
        if (exposedPart) {
            EXPECT_EQ(pEvent, pExpected) << where;
        }
    };
#define WRL_NODE(N)                                                                                \
    pDefinition = WRL_pNodeDefinition_##N;                                                         \
    EXPECT_EQ(WRL_pBuiltInNodeDefinitionTable->getNodeDefinition(WRL_nodeIndex_##N), pDefinition);  \
    EXPECT_STREQ(pDefinition->getName(), #N);                                                      \
    EXPECT_EQ(pDefinition->isExternProto, 0) << #N;                                                \
    EXPECT_EQ(pDefinition->getProtoGraph(), nullptr) << #N;                                        \
    EXPECT_EQ(pDefinition->getUrlCount(), 0) << #N;
#define WRL_EVENTIN(N, e, t) checkEvent(false, #e, WRL_eventInPosition_##N##_##e, e_##t, false, NULL);
#define WRL_EVENTOUT(N, e, t) checkEvent(true, #e, WRL_eventOutPosition_##N##_##e, e_##t, false, NULL);
#define WRL_FIELD(N, f, t, ...) checkField(#f, WRL_fieldPosition_##N##_##f, e_##t, false);
#define WRL_EXPOSEDFIELD(N, f, t, ...)                                                             \
    checkField(#f, WRL_fieldPosition_##N##_##f, e_##t, true);                                      \
    checkEvent(false, "set_" #f, WRL_eventInPosition_##N##_set_##f, e_##t, true, WRL_pEventIn_##N##_set_##f); \
    checkEvent(true, #f "_changed", WRL_eventOutPosition_##N##_##f##_changed, e_##t, true,        \
               WRL_pEventOut_##N##_##f##_changed);
#include "WRL_Catalogue.def"
}

std::unique_ptr<WRL_DataValue> floats(WRL_DataValueType type, std::vector<float> numbers)
{
    std::unique_ptr<WRL_DataValue> value(new WRL_DataValue(type));
    WRL_FloatArray array;
    switch (type) {
    case e_SFColor: value->setSFColor(numbers.data()); break;
    case e_SFVec3f: value->setSFVec3f(numbers.data()); break;
    case e_SFVec2f: value->setSFVec2f(numbers.data()); break;
    case e_SFRotation: value->setSFRotation(numbers.data()); break;
    case e_SFFloat: value->setSFFloat(numbers.at(0)); break;
    default:
        array._tupleSize = type == e_MFColor || type == e_MFVec3f ? 3 : type == e_MFVec2f ? 2 : type == e_MFRotation ? 4 : 1;
        array._value_VEC = numbers;
        if (type == e_MFColor) value->setMFColor(array);
        if (type == e_MFFloat) value->setMFFloat(array);
        if (type == e_MFVec2f) value->setMFVec2f(array);
        if (type == e_MFVec3f) value->setMFVec3f(array);
        if (type == e_MFRotation) value->setMFRotation(array);
    }
    return value;
}

TEST_F(WRL_Catalogue, DefaultsOfEveryKind)
{
    struct Case {
        const char* name;
        const WRL_DataValue* pDefault;
        std::unique_ptr<WRL_DataValue> expected;
    };
    auto of = [](WRL_NodeDefinition* pDefinition, int32_t position) { return defaultOf(pDefinition, position); };
    auto sfInt = [](int32_t v) { std::unique_ptr<WRL_DataValue> p(new WRL_DataValue(e_SFInt32)); p->setSFInt32(v); return p; };
    auto sfBool = [](bool v) { std::unique_ptr<WRL_DataValue> p(new WRL_DataValue(e_SFBool)); p->setSFBool(v); return p; };
    auto sfTime = [](double v) { std::unique_ptr<WRL_DataValue> p(new WRL_DataValue(e_SFTime)); p->setSFTime(v); return p; };
    auto sfString = [](const char* v) { std::unique_ptr<WRL_DataValue> p(new WRL_DataValue(e_SFString)); p->setSFString(v); return p; };
    auto sfNull = [] { std::unique_ptr<WRL_DataValue> p(new WRL_DataValue(e_SFNode)); p->setSFNode(NULL); return p; };
    auto empty = [](WRL_DataValueType t) { return std::unique_ptr<WRL_DataValue>(new WRL_DataValue(t)); };
    auto mfString = [](std::vector<const char*> texts) {
        std::unique_ptr<WRL_DataValue> p(new WRL_DataValue(e_MFString));
        WRL_StringArray array;
        for (const char* text : texts) array.append(text);
        p->setMFString(array);
        return p;
    };
#define D(N, f) #N "." #f, of(WRL_pNodeDefinition_##N, WRL_fieldPosition_##N##_##f)
    Case cases[] = {
        {D(Box, size), floats(e_SFVec3f, {2, 2, 2})},
        {D(Transform, scale), floats(e_SFVec3f, {1, 1, 1})},
        {D(Group, bboxSize), floats(e_SFVec3f, {-1, -1, -1})},
        {D(Viewpoint, position), floats(e_SFVec3f, {0, 0, 10})},
        {D(DirectionalLight, direction), floats(e_SFVec3f, {0, 0, -1})},
        {D(PointLight, attenuation), floats(e_SFVec3f, {1, 0, 0})},
        {D(Material, diffuseColor), floats(e_SFColor, {0.8f, 0.8f, 0.8f})},
        {D(Fog, color), floats(e_SFColor, {1, 1, 1})},
        {D(TextureTransform, scale), floats(e_SFVec2f, {1, 1})},
        {D(PlaneSensor, maxPosition), floats(e_SFVec2f, {-1, -1})},
        {D(Transform, rotation), floats(e_SFRotation, {0, 0, 1, 0})},
        {D(SphereSensor, offset), floats(e_SFRotation, {0, 1, 0, 0})},
        {D(Material, ambientIntensity), floats(e_SFFloat, {0.2f})},
        {D(SpotLight, beamWidth), floats(e_SFFloat, {1.570796f})},
        {D(Viewpoint, fieldOfView), floats(e_SFFloat, {0.785398f})},
        {D(CylinderSensor, diskAngle), floats(e_SFFloat, {0.262f})},
        {D(Cone, bottomRadius), floats(e_SFFloat, {1})},
        {D(Cylinder, height), floats(e_SFFloat, {2})},
        {D(Sphere, radius), floats(e_SFFloat, {1})},
        {D(IndexedFaceSet, creaseAngle), floats(e_SFFloat, {0})},
        {D(Switch, whichChoice), sfInt(-1)},
        {D(ElevationGrid, xDimension), sfInt(0)},
        {D(IndexedFaceSet, ccw), sfBool(true)},
        {D(AudioClip, loop), sfBool(false)},
        {D(Script, directOutput), sfBool(false)},
        {D(TimeSensor, cycleInterval), sfTime(1.0)},
        {D(TimeSensor, stopTime), sfTime(0.0)},
        {D(Fog, fogType), sfString("LINEAR")},
        {D(FontStyle, style), sfString("PLAIN")},
        {D(Anchor, description), sfString("")},
        {D(Shape, geometry), sfNull()},
        {D(IndexedFaceSet, coord), sfNull()},
        {D(Coordinate, point), empty(e_MFVec3f)},
        {D(IndexedFaceSet, coordIndex), empty(e_MFInt32)},
        {D(Group, children), empty(e_MFNode)},
        {D(ImageTexture, url), empty(e_MFString)},
        {D(PixelTexture, image), empty(e_SFImage)},
        // The non-empty MF defaults.
        {D(Background, skyColor), floats(e_MFColor, {0, 0, 0})},
        {D(Extrusion, crossSection), floats(e_MFVec2f, {1, 1, 1, -1, -1, -1, -1, 1, 1, 1})},
        {D(Extrusion, orientation), floats(e_MFRotation, {0, 0, 1, 0})},
        {D(Extrusion, scale), floats(e_MFVec2f, {1, 1})},
        {D(Extrusion, spine), floats(e_MFVec3f, {0, 0, 0, 0, 1, 0})},
        {D(FontStyle, justify), mfString({"BEGIN"})},
        {D(NavigationInfo, avatarSize), floats(e_MFFloat, {0.25f, 1.6f, 0.75f})},
        // Where the catalogue departs from the standard's defaults.
        {D(NavigationInfo, type), mfString({"WALK"})},
        {D(FontStyle, family), sfString("SERIF")},
        {D(ElevationGrid, xSpacing), floats(e_SFFloat, {0})},
        {D(ElevationGrid, zSpacing), floats(e_SFFloat, {0})},
    };
#undef D
    for (const Case& c : cases) {
        EXPECT_EQ(c.pDefault->getType(), c.expected->getType()) << c.name;
        EXPECT_TRUE(c.pDefault->equals(*c.expected)) << c.name;
    }
}

TEST_F(WRL_Catalogue, DeviatingTypes)
{
    WRL_NodeDefinition* pMovie = WRL_pNodeDefinition_MovieTexture;
    EXPECT_EQ(pMovie->getEventOut(WRL_eventOutPosition_MovieTexture_duration_changed)->getValue()->getType(), e_SFFloat);
    EXPECT_EQ(WRL_pNodeDefinition_AudioClip->getEventOut(WRL_eventOutPosition_AudioClip_duration_changed)->getValue()->getType(), e_SFTime);

    const WRL_StringArray* pType = defaultOf(WRL_pNodeDefinition_NavigationInfo, WRL_fieldPosition_NavigationInfo_type)->getMFString();
    ASSERT_EQ(pType->_value_VOP.size(), 1u);
    EXPECT_STREQ(pType->_value_VOP[0], "WALK");

    const WRL_Field* pShapeGeometry = WRL_pNodeDefinition_Shape->getField(WRL_fieldPosition_Shape_geometry);
    EXPECT_FALSE(pShapeGeometry->isExposed());
    EXPECT_EQ(WRL_pNodeDefinition_Shape->findEventIn("set_geometry"), -1);
    EXPECT_EQ(WRL_pNodeDefinition_Text->findEventIn("set_fontStyle"), -1);
    EXPECT_EQ(WRL_pNodeDefinition_Text->findEventIn("set_string"), 0);
}

TEST_F(WRL_Catalogue, FreshNodeReadsTheSharedDefaults)
{
    WRL_Node grid(WRL_pNodeDefinition_ElevationGrid, NULL, NULL);
    EXPECT_EQ(grid.getFieldDataValue(WRL_fieldPosition_ElevationGrid_xSpacing)->getSFFloat(), 0.0f);
    EXPECT_EQ(grid.getFieldDataValue(WRL_fieldPosition_ElevationGrid_height)->getType(), e_MFFloat);

    WRL_Node faces(WRL_pNodeDefinition_IndexedFaceSet, NULL, NULL);
    const WRL_DataValue* pDefault = defaultOf(WRL_pNodeDefinition_IndexedFaceSet, WRL_fieldPosition_IndexedFaceSet_coordIndex);
    EXPECT_EQ(faces.getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_coordIndex), pDefault);
    WRL_DataValue* pOwn = faces.getFieldDataValueForWrite(WRL_fieldPosition_IndexedFaceSet_coordIndex);
    EXPECT_NE(pOwn, pDefault);
    pOwn->getMFInt32ForWrite()->_value_VEC.push_back(-1);
    EXPECT_EQ(pDefault->getMFInt32()->_value_VEC.size(), 0u);
}

TEST_F(WRL_Catalogue, WritingThroughADefaultFailsItsCheck)
{
    WRL_DataValue* pDefault = WRL_pNodeDefinition_IndexedFaceSet->getField(WRL_fieldPosition_IndexedFaceSet_coordIndex)->getDefaultValue();
    EXPECT_EXIT(pDefault->getMFInt32ForWrite(), ::testing::ExitedWithCode(16), "!_readOnly");
    WRL_DataValue* pPoint = WRL_pNodeDefinition_Coordinate->getField(WRL_fieldPosition_Coordinate_point)->getDefaultValue();
    EXPECT_EXIT(pPoint->getMFVec3fForWrite(), ::testing::ExitedWithCode(16), "!_readOnly");
}

TEST_F(WRL_Catalogue, ASecondBuildKeepsTheCatalogue)
{
    WRL_NodeDefinitionTable* pTable = WRL_pBuiltInNodeDefinitionTable;
    WRL_NodeDefinition* pShape = WRL_pNodeDefinition_Shape;
    WRL_createBuiltInNodeDefinitions();
    EXPECT_EQ(WRL_pBuiltInNodeDefinitionTable, pTable);
    EXPECT_EQ(WRL_pNodeDefinition_Shape, pShape);
    EXPECT_EQ(pShape->getFieldCount(), 2);
}

} // namespace
