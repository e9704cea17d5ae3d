/*
 * Checks the table of 54 built-in node types and the globals that give each type's index,
 * definition and entry positions. The fixture builds the catalogue once, and its tests then read
 * the same process-wide globals; the check of the unbuilt state runs in a child process instead.
 * Some tests expand WRL_Catalogue.def with their own macros, so they follow its rows, while others
 * compare against tables written out by hand. That makes the hand-written tables the independent
 * check: a wrong row in the list would agree with itself in the first kind of test but not in the
 * second.
 */
#include "WRL_Catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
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
    // The comparison yields 0 or 1, so the total starts with the table pointer and then grows by
    // one for each further global that has been set.
    int set = WRL_pBuiltInNodeDefinitionTable != NULL;
// The four macros below give a meaning to the rows of the included list, so each row expands to
// one statement that adds to the total. A row added to the list is counted here without any change
// to this function. A type contributes two globals, its index and its definition pointer.
#define WRL_NODE(N) set += (WRL_nodeIndex_##N != -1) + (WRL_pNodeDefinition_##N != NULL);
#define WRL_EVENTIN(N, e, t) set += WRL_eventInPosition_##N##_##e != -1;
#define WRL_EVENTOUT(N, e, t) set += WRL_eventOutPosition_##N##_##e != -1;
// The variable tail takes the default value that may follow the type, with however many commas it
// contains. Only the names matter for counting, so the tail is dropped.
#define WRL_FIELD(N, f, t, ...) set += WRL_fieldPosition_##N##_##f != -1;
// One exposed field stands for five globals: its field position, the positions of its set_ eventIn
// and _changed eventOut, and the pointers to those two events. Plain events and plain fields have
// a position only.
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
    // The style is a process-wide flag, so the old value is kept and put back below. Otherwise the
    // later exit tests would run in the style chosen here.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With the threadsafe style the child starts the binary again and runs only this test. The
    // test is not part of the fixture below, so no build happens in the child. Counting directly
    // in this process would depend on whether a fixture test had already run. The total is reduced
    // to 0 or 1 because an exit status cannot carry a large count reliably.
    EXPECT_EXIT(std::exit(countSetGlobals() == 0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// The build runs once, before the first test of the suite, and nothing tears it down. The tests
// therefore share one catalogue and must leave its definitions and defaults as they found them, or
// the result of a later test would depend on the order of execution.
class WRL_Catalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() { WRL_createBuiltInNodeDefinitions(); }

    // The position is passed on without a check, so callers hand in a position global that the
    // build has set, not one that is still -1.
    static const WRL_DataValue* defaultOf(const WRL_NodeDefinition* pDefinition, int32_t position)
    {
        return pDefinition->getField(position)->getDefaultValue();
    }
};

TEST_F(WRL_Catalogue, TypesSitInByteOrderOfTheirNames)
{
    // The index of a type is its place in this list, so a new type shifts those after it. Byte
    // order puts capitals before small letters and compares letter by letter: IndexedLineSet comes
    // before Inline because d is lower than l, and LOD comes before Material.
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
    // Stops the test here when the build left no table, since the loop below goes through the
    // pointer at once.
    ASSERT_NE(pTable, nullptr);
    // Looks each type up both ways, from name to index and from index to name, so the two
    // directions must agree with the list and with each other.
    for (int i = 0; i < 54; ++i) {
        EXPECT_EQ(pTable->getNodeDefinitionIndex(names[i]), i) << names[i];
        EXPECT_STREQ(pTable->getNodeDefinition(i)->getName(), names[i]);
    }
    // The lookup needs the whole name in the same case: a longer name that starts with Script is
    // not found, and neither is shape with a small letter. A miss is reported as -1.
    EXPECT_EQ(pTable->getNodeDefinitionIndex("Scripts"), -1);
    EXPECT_EQ(pTable->getNodeDefinitionIndex("shape"), -1);

    // A sample of types at the start, middle and end of the order. Each pairs its index global
    // with its definition pointer, so a global filled from a neighbouring type shows up in one of
    // the two comparisons below.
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
        // Exposed fields are counted inside the field total as well, so this number is a part of
        // the one above and not an addition to it.
        for (int f = 0; f < pDefinition->getFieldCount(); ++f) exposed += pDefinition->getField(f)->isExposed();
    }
    // The totals hang together. Each of the 153 exposed fields adds one eventIn and one eventOut,
    // which leaves 238 - 153 = 85 plain fields, 184 - 153 = 31 declared eventIns and 196 - 153 =
    // 43 declared eventOuts. When an exposed field is added, three of these numbers and the
    // exposed count itself have to move: fields, exposed, eventIns and eventOuts each by one.
    EXPECT_EQ(fields, 238);
    EXPECT_EQ(exposed, 153);
    EXPECT_EQ(eventIns, 184);
    EXPECT_EQ(eventOuts, 196);
}

TEST_F(WRL_Catalogue, PositionGlobalsOtherModulesRead)
{
    // The helper macro stores the global's own name as text next to its value, so a failure names
    // the global. Positions start at 0 and follow declaration order within one list. Anchor
    // declares addChildren and removeChildren first, which puts set_children at 2, while
    // children_changed is the first eventOut and gets 0. Fog declares its three exposed fields
    // before set_bind, so set_bind comes at 3.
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
    // Expected counts include what exposed fields bring along. IndexedFaceSet has 4 exposed and 10
    // plain fields, giving 14 fields; its 4 declared eventIns plus 4 set_ events give 8, and the 4
    // _changed events are its only eventOuts. Shape has two plain fields, so it has no events at
    // all.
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
    // Holds the type whose rows are being expanded. Both lambdas capture it by reference, so they
    // see each new value that WRL_NODE assigns. This needs the list to put the row of a type
    // before the rows of its entries.
    WRL_NodeDefinition* pDefinition = NULL;
    auto checkField = [&](const char* name, int32_t position, WRL_DataValueType type, bool exposed) {
        // A failed ASSERT leaves only the lambda, not the whole test. The entry is then skipped
        // before getField uses a position that does not fit the name, and the following rows are
        // still checked.
        ASSERT_EQ(pDefinition->findField(name), position) << pDefinition->getName() << "." << name;
        WRL_Field* pField = pDefinition->getField(position);
        EXPECT_EQ(pField->isExposed(), exposed) << name;
        EXPECT_EQ(pField->getDefaultValue()->getType(), type) << name;
        // Defaults are shared by the nodes of a type, so they have to be marked read-only. The
        // values held by events are the opposite case, and checkEvent below expects them to be
        // writable.
        EXPECT_TRUE(pField->getDefaultValue()->isReadOnly()) << name;
    };
    auto checkEvent = [&](bool out, const char* name, int32_t position, WRL_DataValueType type, bool exposedPart,
                          WRL_Event* pExpected) {
        // Built once because the same text labels each check. It includes the type name, since
        // event names such as isActive occur in several types.
        std::string where = std::string(pDefinition->getName()) + "." + name;
        ASSERT_EQ(out ? pDefinition->findEventOut(name) : pDefinition->findEventIn(name), position) << where;
        WRL_Event* pEvent = out ? pDefinition->getEventOut(position) : pDefinition->getEventIn(position);
        EXPECT_EQ(pEvent->isOut(), out ? 1 : 0) << where;
        EXPECT_EQ(pEvent->isExposedPart(), exposedPart) << where;
        EXPECT_EQ(pEvent->getValue()->getType(), type) << where;
        EXPECT_FALSE(pEvent->getValue()->isReadOnly()) << where;
        // Only the events of an exposed field have pointer globals. The rows for declared events
        // pass NULL as the expected pointer, so comparing it for them would fail.
        if (exposedPart) {
            EXPECT_EQ(pEvent, pExpected) << where;
        }
    };
// Runs first for each type and switches pDefinition over. The index global must lead to the same
// object as the pointer global, and a built-in type must carry no trace of a prototype: no extern
// flag, no graph and no URLs.
#define WRL_NODE(N)                                                                                \
    pDefinition = WRL_pNodeDefinition_##N;                                                         \
    EXPECT_EQ(WRL_pBuiltInNodeDefinitionTable->getNodeDefinition(WRL_nodeIndex_##N), pDefinition);  \
    EXPECT_STREQ(pDefinition->getName(), #N);                                                      \
    EXPECT_EQ(pDefinition->isExternProto, 0) << #N;                                                \
    EXPECT_EQ(pDefinition->getProtoGraph(), nullptr) << #N;                                        \
    EXPECT_EQ(pDefinition->getUrlCount(), 0) << #N;
// The type in a row is written without its prefix, and pasting e_ in front gives the enumerator,
// so MFNode becomes e_MFNode.
#define WRL_EVENTIN(N, e, t) checkEvent(false, #e, WRL_eventInPosition_##N##_##e, e_##t, false, NULL);
#define WRL_EVENTOUT(N, e, t) checkEvent(true, #e, WRL_eventOutPosition_##N##_##e, e_##t, false, NULL);
#define WRL_FIELD(N, f, t, ...) checkField(#f, WRL_fieldPosition_##N##_##f, e_##t, false);
// One row leads to three checks, one for each list the exposed field appears in. The event names
// are built by joining string literals: for children they are set_children and children_changed.
#define WRL_EXPOSEDFIELD(N, f, t, ...)                                                             \
    checkField(#f, WRL_fieldPosition_##N##_##f, e_##t, true);                                      \
    checkEvent(false, "set_" #f, WRL_eventInPosition_##N##_set_##f, e_##t, true, WRL_pEventIn_##N##_set_##f); \
    checkEvent(true, #f "_changed", WRL_eventOutPosition_##N##_##f##_changed, e_##t, true,        \
               WRL_pEventOut_##N##_##f##_changed);
#include "WRL_Catalogue.def"
}

// Builds an expected value from a flat list of numbers. The single vector, colour and rotation
// types read straight from the list's storage, so the caller must supply the full number of
// components: three for a colour or SFVec3f, two for SFVec2f and four for a rotation.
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
        // The tuple size says how the flat list is divided: 3 for colours and 3D vectors, 2 for 2D
        // vectors, 4 for rotations and 1 otherwise. The ten numbers given for the Extrusion
        // crossSection thus stand for five points.
        array._tupleSize = type == e_MFColor || type == e_MFVec3f ? 3 : type == e_MFVec2f ? 2 : type == e_MFRotation ? 4 : 1;
        array._value_VEC = numbers;
        // At most one of these conditions holds. A type that matches none of them gets no number
        // at all and comes back as newly constructed, which is why other types have their own
        // helpers in the test below.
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
    // The expected value is owned by the case, while the default is only borrowed from the
    // catalogue and must not be deleted here.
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
    // The null node is set explicitly, so the expected value does not depend on what a new SFNode
    // value starts with.
    auto sfNull = [] { std::unique_ptr<WRL_DataValue> p(new WRL_DataValue(e_SFNode)); p->setSFNode(NULL); return p; };
    // For the list types and the image a newly constructed value serves as the expected empty
    // default.
    auto empty = [](WRL_DataValueType t) { return std::unique_ptr<WRL_DataValue>(new WRL_DataValue(t)); };
    auto mfString = [](std::vector<const char*> texts) {
        std::unique_ptr<WRL_DataValue> p(new WRL_DataValue(e_MFString));
        WRL_StringArray array;
        for (const char* text : texts) array.append(text);
        p->setMFString(array);
        return p;
    };
// Expands to two initialisers, the label and the pointer to the default, so each row needs only
// the expected value after it. D(Box, size) gives the label Box.size and the default found through
// the two globals for that field.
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
        // The type is compared separately, so a default of the wrong type is reported as such and
        // not merely as an unequal value.
        EXPECT_EQ(c.pDefault->getType(), c.expected->getType()) << c.name;
        EXPECT_TRUE(c.pDefault->equals(*c.expected)) << c.name;
    }
}

TEST_F(WRL_Catalogue, DeviatingTypes)
{
    WRL_NodeDefinition* pMovie = WRL_pNodeDefinition_MovieTexture;
    // The two duration_changed events share a name but not a type: the one of MovieTexture is
    // SFFloat, the one of AudioClip is SFTime. Code that handles both has to look at the type and
    // cannot go by the name.
    EXPECT_EQ(pMovie->getEventOut(WRL_eventOutPosition_MovieTexture_duration_changed)->getValue()->getType(), e_SFFloat);
    EXPECT_EQ(WRL_pNodeDefinition_AudioClip->getEventOut(WRL_eventOutPosition_AudioClip_duration_changed)->getValue()->getType(), e_SFTime);

    const WRL_StringArray* pType = defaultOf(WRL_pNodeDefinition_NavigationInfo, WRL_fieldPosition_NavigationInfo_type)->getMFString();
    // Stops before the first element is read if the list does not hold exactly one entry.
    ASSERT_EQ(pType->_value_VOP.size(), 1u);
    EXPECT_STREQ(pType->_value_VOP[0], "WALK");

    const WRL_Field* pShapeGeometry = WRL_pNodeDefinition_Shape->getField(WRL_fieldPosition_Shape_geometry);
    EXPECT_FALSE(pShapeGeometry->isExposed());
    // Because geometry is a plain field, no set_geometry event exists and the lookup gives -1.
    // Text shows both sides: fontStyle is plain and has no event, while string is exposed and its
    // set_string is the first eventIn.
    EXPECT_EQ(WRL_pNodeDefinition_Shape->findEventIn("set_geometry"), -1);
    EXPECT_EQ(WRL_pNodeDefinition_Text->findEventIn("set_fontStyle"), -1);
    EXPECT_EQ(WRL_pNodeDefinition_Text->findEventIn("set_string"), 0);
}

// The declaration order of every type, as the standard's node reference lists it (ElevationGrid
// with its fields in the catalogue's order). An exposedField is one field, one set_ eventIn and
// one _changed eventOut, each in its own list.
TEST_F(WRL_Catalogue, EveryTypeDeclaresItsEntriesInOrder)
{
    // Each text is a row of groups separated by a semicolon and a space. A group is a kind, a
    // space, and names separated by a comma and a space. The parser below splits on exactly these
    // separators, so a missing space would glue two names together and make the comparison fail.
    static const struct { const char* node; const char* declarations; } types[] = {
        {"Anchor", "eventIn addChildren, removeChildren; exposedField children, description, parameter, url; field bboxCenter, bboxSize"},
        {"Appearance", "exposedField material, texture, textureTransform"},
        {"AudioClip", "exposedField description, loop, pitch, startTime, stopTime, url; eventOut duration_changed, isActive"},
        {"Background", "eventIn set_bind; exposedField groundAngle, groundColor, backUrl, bottomUrl, frontUrl, leftUrl, rightUrl, topUrl, skyAngle, skyColor; eventOut isBound"},
        {"Billboard", "eventIn addChildren, removeChildren; exposedField axisOfRotation, children; field bboxCenter, bboxSize"},
        {"Box", "field size"},
        {"Collision", "eventIn addChildren, removeChildren; exposedField children, collide; field bboxCenter, bboxSize, proxy; eventOut collideTime"},
        {"Color", "exposedField color"},
        {"ColorInterpolator", "eventIn set_fraction; exposedField key, keyValue; eventOut value_changed"},
        {"Cone", "field bottomRadius, height, side, bottom"},
        {"Coordinate", "exposedField point"},
        {"CoordinateInterpolator", "eventIn set_fraction; exposedField key, keyValue; eventOut value_changed"},
        {"Cylinder", "field bottom, height, radius, side, top"},
        {"CylinderSensor", "exposedField autoOffset, diskAngle, enabled, maxAngle, minAngle, offset; eventOut isActive, rotation_changed, trackPoint_changed"},
        {"DirectionalLight", "exposedField ambientIntensity, color, direction, intensity, on"},
        {"ElevationGrid", "eventIn set_height; exposedField color, normal, texCoord; field ccw, colorPerVertex, creaseAngle, height, normalPerVertex, solid, xDimension, xSpacing, zDimension, zSpacing"},
        {"Extrusion", "eventIn set_crossSection, set_orientation, set_scale, set_spine; field beginCap, ccw, convex, creaseAngle, crossSection, endCap, orientation, scale, solid, spine"},
        {"Fog", "exposedField color, fogType, visibilityRange; eventIn set_bind; eventOut isBound"},
        {"FontStyle", "field family, horizontal, justify, language, leftToRight, size, spacing, style, topToBottom"},
        {"Group", "eventIn addChildren, removeChildren; exposedField children; field bboxCenter, bboxSize"},
        {"ImageTexture", "exposedField url; field repeatS, repeatT"},
        {"IndexedFaceSet", "eventIn set_colorIndex, set_coordIndex, set_normalIndex, set_texCoordIndex; exposedField color, coord, normal, texCoord; field ccw, colorIndex, colorPerVertex, convex, coordIndex, creaseAngle, normalIndex, normalPerVertex, solid, texCoordIndex"},
        {"IndexedLineSet", "eventIn set_colorIndex, set_coordIndex; exposedField color, coord; field colorIndex, colorPerVertex, coordIndex"},
        {"Inline", "exposedField url; field bboxCenter, bboxSize"},
        {"LOD", "exposedField level; field center, range"},
        {"Material", "exposedField ambientIntensity, diffuseColor, emissiveColor, shininess, specularColor, transparency"},
        {"MovieTexture", "exposedField loop, speed, startTime, stopTime, url; field repeatS, repeatT; eventOut duration_changed, isActive"},
        {"NavigationInfo", "eventIn set_bind; exposedField avatarSize, headlight, speed, type, visibilityLimit; eventOut isBound"},
        {"Normal", "exposedField vector"},
        {"NormalInterpolator", "eventIn set_fraction; exposedField key, keyValue; eventOut value_changed"},
        {"OrientationInterpolator", "eventIn set_fraction; exposedField key, keyValue; eventOut value_changed"},
        {"PixelTexture", "exposedField image; field repeatS, repeatT"},
        {"PlaneSensor", "exposedField autoOffset, enabled, maxPosition, minPosition, offset; eventOut isActive, trackPoint_changed, translation_changed"},
        {"PointLight", "exposedField ambientIntensity, attenuation, color, intensity, location, on, radius"},
        {"PointSet", "exposedField color, coord"},
        {"PositionInterpolator", "eventIn set_fraction; exposedField key, keyValue; eventOut value_changed"},
        {"ProximitySensor", "exposedField center, size, enabled; eventOut isActive, position_changed, orientation_changed, enterTime, exitTime"},
        {"ScalarInterpolator", "eventIn set_fraction; exposedField key, keyValue; eventOut value_changed"},
        {"Script", "exposedField url; field directOutput, mustEvaluate"},
        {"Shape", "field appearance, geometry"},
        {"Sound", "exposedField direction, intensity, location, maxBack, maxFront, minBack, minFront, priority, source; field spatialize"},
        {"Sphere", "field radius"},
        {"SphereSensor", "exposedField autoOffset, enabled, offset; eventOut isActive, rotation_changed, trackPoint_changed"},
        {"SpotLight", "exposedField ambientIntensity, attenuation, beamWidth, color, cutOffAngle, direction, intensity, location, on, radius"},
        {"Switch", "exposedField choice, whichChoice"},
        {"Text", "exposedField string; field fontStyle, length, maxExtent"},
        {"TextureCoordinate", "exposedField point"},
        {"TextureTransform", "exposedField center, rotation, scale, translation"},
        {"TimeSensor", "exposedField cycleInterval, enabled, loop, startTime, stopTime; eventOut cycleTime, fraction_changed, isActive, time"},
        {"TouchSensor", "exposedField enabled; eventOut hitNormal_changed, hitPoint_changed, hitTexCoord_changed, isActive, isOver, touchTime"},
        {"Transform", "eventIn addChildren, removeChildren; exposedField center, children, rotation, scale, scaleOrientation, translation; field bboxCenter, bboxSize"},
        {"Viewpoint", "eventIn set_bind; exposedField fieldOfView, jump, orientation, position; field description; eventOut bindTime, isBound"},
        {"VisibilitySensor", "exposedField center, enabled, size; eventOut enterTime, exitTime, isActive"},
        {"WorldInfo", "field info, title"},
    };
    // A type left out of the table would otherwise go unnoticed, since the loop visits only the
    // types listed in it.
    ASSERT_EQ(sizeof(types) / sizeof(types[0]), 54u);
    for (const auto& t : types) {
        std::vector<std::string> fields, eventIns, eventOuts;
        // Runs parallel to fields: entry i tells whether field i is exposed. Plain and exposed
        // fields share one list, so their order relative to each other counts as well.
        std::vector<bool> exposed;
        // "kind name, name; kind name ..."
        std::string rest = t.declarations;
        while (!rest.empty()) {
            // For the last group no separator is found. The result is then npos, which makes
            // substr take the whole remainder, and rest becomes empty so that the loop ends.
            const size_t end = rest.find("; ");
            const std::string group = rest.substr(0, end);
            rest = end == std::string::npos ? "" : rest.substr(end + 2);
            const size_t space = group.find(' ');
            const std::string kind = group.substr(0, space);
            std::string names = group.substr(space + 1);
            while (!names.empty()) {
                const size_t comma = names.find(", ");
                const std::string name = names.substr(0, comma);
                names = comma == std::string::npos ? "" : names.substr(comma + 2);
                // The order of pushing gives the expected position. For Anchor the eventIns become
                // addChildren, removeChildren, set_children, set_description, set_parameter and
                // set_url, so set_children lands at position 2, as the test of the position
                // globals expects.
                if (kind == "eventIn") eventIns.push_back(name);
                if (kind == "eventOut") eventOuts.push_back(name);
                if (kind == "field" || kind == "exposedField") {
                    fields.push_back(name);
                    exposed.push_back(kind == "exposedField");
                }
                // An exposed field was already added to the fields just above, and here it also
                // adds its two events. Doing this while parsing, and not after it, keeps these
                // events in line with events declared before or after the field.
                if (kind == "exposedField") {
                    eventIns.push_back("set_" + name);
                    eventOuts.push_back(name + "_changed");
                }
            }
        }
        const int index = WRL_pBuiltInNodeDefinitionTable->getNodeDefinitionIndex(t.node);
        // Leaves the test on an unknown type name, because -1 must not be passed on to
        // getNodeDefinition.
        ASSERT_NE(index, -1) << t.node;
        const WRL_NodeDefinition* pDefinition = WRL_pBuiltInNodeDefinitionTable->getNodeDefinition(index);
        std::vector<std::string> gotFields, gotEventIns, gotEventOuts;
        std::vector<bool> gotExposed;
        for (int i = 0; i < pDefinition->getFieldCount(); ++i) {
            gotFields.push_back(pDefinition->getField(i)->getName());
            gotExposed.push_back(pDefinition->getField(i)->isExposed());
        }
        for (int i = 0; i < pDefinition->getEventInCount(); ++i) gotEventIns.push_back(pDefinition->getEventIn(i)->getName());
        for (int i = 0; i < pDefinition->getEventOutCount(); ++i) gotEventOuts.push_back(pDefinition->getEventOut(i)->getName());
        // Comparing whole lists checks names, order and number at once, so a missing, extra or
        // swapped entry shows up together with its neighbours.
        EXPECT_EQ(gotFields, fields) << t.node;
        EXPECT_EQ(gotExposed, exposed) << t.node;
        EXPECT_EQ(gotEventIns, eventIns) << t.node;
        EXPECT_EQ(gotEventOuts, eventOuts) << t.node;
    }
}

// Every default of the catalogue by rule: the numbers are 0 (+0, not -0) unless listed, SFBool is
// TRUE unless listed, SFString is empty unless listed, SFNode is NULL, MF values are empty unless
// listed, and the one SFImage is 0 0 0.
TEST_F(WRL_Catalogue, EveryDefaultFollowsTheStandard)
{
    // Holds just the numeric defaults that differ from zero; a number, vector, colour or rotation
    // not named here is expected to be all zeros. A misspelt key cannot hide, because the real
    // field would then be compared with zeros and fail.
    static const struct { const char* field; std::vector<float> numbers; } nonZero[] = {
        {"Anchor.bboxSize", {-1, -1, -1}}, {"AudioClip.pitch", {1}}, {"Billboard.axisOfRotation", {0, 1, 0}},
        {"Billboard.bboxSize", {-1, -1, -1}}, {"Box.size", {2, 2, 2}}, {"Collision.bboxSize", {-1, -1, -1}},
        {"Cone.bottomRadius", {1}}, {"Cone.height", {2}}, {"Cylinder.height", {2}}, {"Cylinder.radius", {1}},
        {"CylinderSensor.diskAngle", {0.262f}}, {"CylinderSensor.maxAngle", {-1}},
        {"DirectionalLight.color", {1, 1, 1}}, {"DirectionalLight.direction", {0, 0, -1}},
        {"DirectionalLight.intensity", {1}}, {"Fog.color", {1, 1, 1}}, {"FontStyle.size", {1}},
        {"FontStyle.spacing", {1}}, {"Group.bboxSize", {-1, -1, -1}}, {"Inline.bboxSize", {-1, -1, -1}},
        {"Material.ambientIntensity", {0.2f}}, {"Material.diffuseColor", {0.8f, 0.8f, 0.8f}},
        {"Material.shininess", {0.2f}}, {"MovieTexture.speed", {1}}, {"NavigationInfo.speed", {1}},
        {"PlaneSensor.maxPosition", {-1, -1}}, {"PointLight.attenuation", {1, 0, 0}},
        {"PointLight.color", {1, 1, 1}}, {"PointLight.intensity", {1}}, {"PointLight.radius", {100}},
        {"Sound.direction", {0, 0, 1}}, {"Sound.intensity", {1}}, {"Sound.maxBack", {10}}, {"Sound.maxFront", {10}},
        {"Sound.minBack", {1}}, {"Sound.minFront", {1}}, {"Sphere.radius", {1}}, {"SphereSensor.offset", {0, 1, 0, 0}},
        {"SpotLight.attenuation", {1, 0, 0}}, {"SpotLight.beamWidth", {1.570796f}}, {"SpotLight.color", {1, 1, 1}},
        {"SpotLight.cutOffAngle", {0.785398f}}, {"SpotLight.direction", {0, 0, -1}}, {"SpotLight.intensity", {1}},
        {"SpotLight.radius", {100}}, {"Switch.whichChoice", {-1}}, {"TextureTransform.scale", {1, 1}},
        {"TimeSensor.cycleInterval", {1}}, {"Transform.rotation", {0, 0, 1, 0}}, {"Transform.scale", {1, 1, 1}},
        {"Transform.scaleOrientation", {0, 0, 1, 0}}, {"Transform.bboxSize", {-1, -1, -1}},
        {"Viewpoint.fieldOfView", {0.785398f}}, {"Viewpoint.orientation", {0, 0, 1, 0}},
        {"Viewpoint.position", {0, 0, 10}},
    };
    // SFBool fields not named here are expected to be true, so a new field that defaults to false
    // must be added to this list.
    static const char* const falseBools[] = {"AudioClip.loop", "MovieTexture.loop", "TimeSensor.loop",
                                             "Script.directOutput", "Script.mustEvaluate"};
    static const struct { const char* field; const char* text; } texts[] = {
        {"Fog.fogType", "LINEAR"}, {"FontStyle.family", "SERIF"}, {"FontStyle.style", "PLAIN"}};
    // Says only which list defaults have content. What they contain is compared in
    // DefaultsOfEveryKind, so a new non-empty default has to be entered in both places.
    static const char* const nonEmptyMF[] = {"Background.skyColor",    "Extrusion.crossSection", "Extrusion.orientation",
                                             "Extrusion.scale",        "Extrusion.spine",        "FontStyle.justify",
                                             "NavigationInfo.avatarSize", "NavigationInfo.type"};
    // A plain linear search over the short name lists. The count is passed along because the array
    // arrives as a pointer and no longer knows its length.
    auto listed = [](const std::string& key, const char* const* names, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (key == names[i]) return true;
        return false;
    };
    // Counts the fields that reached a check, so that the end of the test can tell whether a
    // branch let one slip through.
    int checked = 0;
    for (int n = 0; n < 54; ++n) {
        const WRL_NodeDefinition* pDefinition = WRL_pBuiltInNodeDefinitionTable->getNodeDefinition(n);
        for (int f = 0; f < pDefinition->getFieldCount(); ++f) {
            const std::string key = std::string(pDefinition->getName()) + "." + pDefinition->getField(f)->getName();
            const WRL_DataValue* pValue = pDefinition->getField(f)->getDefaultValue();
            std::vector<float> expected;
            // The list stays empty when the field is not named. That is the sign for all zeros,
            // which are filled in once the number of components is known.
            for (const auto& z : nonZero)
                if (key == z.field) expected = z.numbers;
            std::vector<float> got;
            // The numeric cases gather their components in got and break, so they share the
            // comparison after the switch. The other cases check their value on the spot and
            // continue, which goes on to the next field of the enclosing loop and skips that
            // comparison. They therefore have to count themselves.
            switch (pValue->getType()) {
            case e_SFFloat: got = {pValue->getSFFloat()}; break;
            case e_SFInt32: got = {float(pValue->getSFInt32())}; break;
            // Narrowing to float loses nothing for the values expected here, which are 0 and 1.
            case e_SFTime: got = {float(pValue->getSFTime())}; break;
            // The getter gives a bare pointer to the components, so their number is written out: 2
            // here, 3 for SFVec3f and colours, and 4 for rotations.
            case e_SFVec2f: got.assign(pValue->getSFVec2f(), pValue->getSFVec2f() + 2); break;
            case e_SFVec3f: got.assign(pValue->getSFVec3f(), pValue->getSFVec3f() + 3); break;
            case e_SFColor: got.assign(pValue->getSFColor(), pValue->getSFColor() + 3); break;
            case e_SFRotation: got.assign(pValue->getSFRotation(), pValue->getSFRotation() + 4); break;
            case e_SFBool:
                EXPECT_EQ(pValue->getSFBool(), !listed(key, falseBools, sizeof(falseBools) / sizeof(falseBools[0])))
                    << key;
                ++checked;
                continue;
            case e_SFString: {
                const char* text = "";
                for (const auto& t : texts)
                    if (key == t.field) text = t.text;
                // An empty default must be an empty text and not a null pointer. This stops the
                // test before a null is compared as a string.
                ASSERT_NE(pValue->getSFString(), nullptr) << key;
                EXPECT_STREQ(pValue->getSFString(), text) << key;
                ++checked;
                continue;
            }
            case e_SFNode:
                EXPECT_EQ(pValue->getSFNode(), nullptr) << key;
                ++checked;
                continue;
            case e_SFImage:
                // There is one image field in the catalogue. Another one would fail here and so
                // force a decision about its default.
                EXPECT_EQ(key, "PixelTexture.image");
                EXPECT_TRUE(pValue->equals(WRL_DataValue(e_SFImage))) << key;
                ++checked;
                continue;
            default: {
                // The MF types: empty unless listed (the listed contents are checked above).
                const bool nonEmpty = listed(key, nonEmptyMF, sizeof(nonEmptyMF) / sizeof(nonEmptyMF[0]));
                // The default is compared with a new, empty value of the same type. Not being
                // equal means it has content, and that must agree with the list: an unexpected
                // content fails just as a missing one does.
                EXPECT_EQ(!pValue->equals(WRL_DataValue(pValue->getType())), nonEmpty) << key;
                ++checked;
                continue;
            }
            }
            // Takes the number of zeros from the value itself, so an unlisted SFVec3f is compared
            // with three zeros and an unlisted SFFloat with one.
            if (expected.empty()) expected.assign(got.size(), 0.0f);
            EXPECT_EQ(got, expected) << key;
            // Comparing floats treats -0 and +0 as equal, so the check above accepts either. Only
            // the sign bit tells them apart.
            for (float x : got) EXPECT_FALSE(x == 0.0f && std::signbit(x)) << key << " holds -0";
            ++checked;
        }
    }
    // The same number as the field total in TotalsOfEntries, so both must change together when a
    // field is added or removed.
    EXPECT_EQ(checked, 238);
}

// The type of every field, in field order, as the standard's node reference gives it (FontStyle
// family an SFString here).
TEST_F(WRL_Catalogue, EveryFieldHasTheStandardsType)
{
    // The types stand in field order with one space between them, written without the e_ prefix.
    // An exposed field appears once, since only the fields are listed; its events are covered by
    // the next test.
    static const struct { const char* node; const char* types; } nodes[] = {
        {"Anchor", "MFNode SFString MFString MFString SFVec3f SFVec3f"},
        {"Appearance", "SFNode SFNode SFNode"},
        {"AudioClip", "SFString SFBool SFFloat SFTime SFTime MFString"},
        {"Background", "MFFloat MFColor MFString MFString MFString MFString MFString MFString MFFloat MFColor"},
        {"Billboard", "SFVec3f MFNode SFVec3f SFVec3f"},
        {"Box", "SFVec3f"},
        {"Collision", "MFNode SFBool SFVec3f SFVec3f SFNode"},
        {"Color", "MFColor"},
        {"ColorInterpolator", "MFFloat MFColor"},
        {"Cone", "SFFloat SFFloat SFBool SFBool"},
        {"Coordinate", "MFVec3f"},
        {"CoordinateInterpolator", "MFFloat MFVec3f"},
        {"Cylinder", "SFBool SFFloat SFFloat SFBool SFBool"},
        {"CylinderSensor", "SFBool SFFloat SFBool SFFloat SFFloat SFFloat"},
        {"DirectionalLight", "SFFloat SFColor SFVec3f SFFloat SFBool"},
        {"ElevationGrid", "SFNode SFNode SFNode SFBool SFBool SFFloat MFFloat SFBool SFBool SFInt32 SFFloat SFInt32 SFFloat"},
        {"Extrusion", "SFBool SFBool SFBool SFFloat MFVec2f SFBool MFRotation MFVec2f SFBool MFVec3f"},
        {"Fog", "SFColor SFString SFFloat"},
        {"FontStyle", "SFString SFBool MFString SFString SFBool SFFloat SFFloat SFString SFBool"},
        {"Group", "MFNode SFVec3f SFVec3f"},
        {"ImageTexture", "MFString SFBool SFBool"},
        {"IndexedFaceSet", "SFNode SFNode SFNode SFNode SFBool MFInt32 SFBool SFBool MFInt32 SFFloat MFInt32 SFBool SFBool MFInt32"},
        {"IndexedLineSet", "SFNode SFNode MFInt32 SFBool MFInt32"},
        {"Inline", "MFString SFVec3f SFVec3f"},
        {"LOD", "MFNode SFVec3f MFFloat"},
        {"Material", "SFFloat SFColor SFColor SFFloat SFColor SFFloat"},
        {"MovieTexture", "SFBool SFFloat SFTime SFTime MFString SFBool SFBool"},
        {"NavigationInfo", "MFFloat SFBool SFFloat MFString SFFloat"},
        {"Normal", "MFVec3f"},
        {"NormalInterpolator", "MFFloat MFVec3f"},
        {"OrientationInterpolator", "MFFloat MFRotation"},
        {"PixelTexture", "SFImage SFBool SFBool"},
        {"PlaneSensor", "SFBool SFBool SFVec2f SFVec2f SFVec3f"},
        {"PointLight", "SFFloat SFVec3f SFColor SFFloat SFVec3f SFBool SFFloat"},
        {"PointSet", "SFNode SFNode"},
        {"PositionInterpolator", "MFFloat MFVec3f"},
        {"ProximitySensor", "SFVec3f SFVec3f SFBool"},
        {"ScalarInterpolator", "MFFloat MFFloat"},
        {"Script", "MFString SFBool SFBool"},
        {"Shape", "SFNode SFNode"},
        {"Sound", "SFVec3f SFFloat SFVec3f SFFloat SFFloat SFFloat SFFloat SFFloat SFNode SFBool"},
        {"Sphere", "SFFloat"},
        {"SphereSensor", "SFBool SFBool SFRotation"},
        {"SpotLight", "SFFloat SFVec3f SFFloat SFColor SFFloat SFVec3f SFFloat SFVec3f SFBool SFFloat"},
        {"Switch", "MFNode SFInt32"},
        {"Text", "MFString SFNode MFFloat SFFloat"},
        {"TextureCoordinate", "MFVec2f"},
        {"TextureTransform", "SFVec2f SFFloat SFVec2f SFVec2f"},
        {"TimeSensor", "SFTime SFBool SFBool SFTime SFTime"},
        {"TouchSensor", "SFBool"},
        {"Transform", "SFVec3f MFNode SFRotation SFVec3f SFRotation SFVec3f SFVec3f SFVec3f"},
        {"Viewpoint", "SFFloat SFBool SFRotation SFVec3f SFString"},
        {"VisibilitySensor", "SFVec3f SFBool SFVec3f"},
        {"WorldInfo", "MFString SFString"},
    };
    // Makes sure each type has a row, since a missing one would simply not be visited by the loop.
    ASSERT_EQ(sizeof(nodes) / sizeof(nodes[0]), 54u);
    for (const auto& n : nodes) {
        const WRL_NodeDefinition* pDefinition =
            WRL_pBuiltInNodeDefinitionTable->getNodeDefinition(WRL_pBuiltInNodeDefinitionTable->getNodeDefinitionIndex(n.node));
        std::string types;
        // Joins the type names into one text, with a space before each except the first, so that
        // it can be compared with the row as a whole. For Cone this gives SFFloat SFFloat SFBool
        // SFBool.
        for (int f = 0; f < pDefinition->getFieldCount(); ++f)
            types += std::string(f ? " " : "") + WRL_DataValueTypeName[pDefinition->getField(f)->getType()];
        EXPECT_EQ(types, n.types) << n.node;
    }
}

// The declared events' types by name, with the exceptions per node; the events of an exposedField
// have its field's type.
TEST_F(WRL_Catalogue, EveryEventHasTheStandardsType)
{
    // Gives one type for each event name that means the same in different nodes. The name
    // value_changed is missing on purpose from these rows, because its type depends on the
    // interpolator.
    static const struct { const char* event; WRL_DataValueType type; } byName[] = {
        {"addChildren", e_MFNode},        {"removeChildren", e_MFNode},       {"set_bind", e_SFBool},
        {"set_fraction", e_SFFloat},      {"set_colorIndex", e_MFInt32},      {"set_coordIndex", e_MFInt32},
        {"set_normalIndex", e_MFInt32},   {"set_texCoordIndex", e_MFInt32},   {"set_height", e_MFFloat},
        {"set_crossSection", e_MFVec2f},  {"set_orientation", e_MFRotation},  {"set_scale", e_MFVec2f},
        {"set_spine", e_MFVec3f},         {"isActive", e_SFBool},             {"isBound", e_SFBool},
        {"isOver", e_SFBool},             {"bindTime", e_SFTime},             {"collideTime", e_SFTime},
        {"cycleTime", e_SFTime},          {"enterTime", e_SFTime},            {"exitTime", e_SFTime},
        {"touchTime", e_SFTime},          {"time", e_SFTime},                 {"duration_changed", e_SFTime},
        {"fraction_changed", e_SFFloat},  {"rotation_changed", e_SFRotation}, {"orientation_changed", e_SFRotation},
        {"trackPoint_changed", e_SFVec3f}, {"translation_changed", e_SFVec3f}, {"position_changed", e_SFVec3f},
        {"hitNormal_changed", e_SFVec3f}, {"hitPoint_changed", e_SFVec3f},    {"hitTexCoord_changed", e_SFVec2f},
    };
    // These rows are looked up by node and event together and win over the list above.
    // MovieTexture.duration_changed is in both: the first list gives SFTime, and this one then
    // replaces it with SFFloat.
    static const struct { const char* event; WRL_DataValueType type; } byNode[] = {
        {"ColorInterpolator.value_changed", e_SFColor},
        {"CoordinateInterpolator.value_changed", e_MFVec3f},
        {"NormalInterpolator.value_changed", e_MFVec3f},
        {"OrientationInterpolator.value_changed", e_SFRotation},
        {"PositionInterpolator.value_changed", e_SFVec3f},
        {"ScalarInterpolator.value_changed", e_SFFloat},
        {"MovieTexture.duration_changed", e_SFFloat},
    };
    // Counts only events declared in their own right, leaving out those that come with an exposed
    // field.
    int declared = 0;
    for (int n = 0; n < 54; ++n) {
        const WRL_NodeDefinition* pDefinition = WRL_pBuiltInNodeDefinitionTable->getNodeDefinition(n);
        // The inner part runs twice for each type, first over the eventIns and then over the
        // eventOuts, with out choosing the getter each time.
        for (int out = 0; out < 2; ++out) {
            const int count = out ? pDefinition->getEventOutCount() : pDefinition->getEventInCount();
            for (int e = 0; e < count; ++e) {
                const WRL_Event* pEvent = out ? pDefinition->getEventOut(e) : pDefinition->getEventIn(e);
                const std::string name = pEvent->getName();
                const std::string key = std::string(pDefinition->getName()) + "." + name;
                // Stays at -1 for an event that neither list names. No type has that number, so a
                // new event without a row fails instead of passing unchecked.
                int expected = -1;
                if (pEvent->isExposedPart()) {
                    // Recovers the field name by cutting off the 8 characters of _changed or the 4
                    // of set_. Both children_changed and set_children thus lead to children, whose
                    // type the event must share.
                    const std::string field = out ? name.substr(0, name.size() - 8) : name.substr(4);
                    expected = pDefinition->getField(pDefinition->findField(field.c_str()))->getType();
                } else {
                    ++declared;
                    for (const auto& b : byName)
                        if (name == b.event) expected = b.type;
                    // Has to come after the loop over the plain names, because the later
                    // assignment is the one that counts.
                    for (const auto& b : byNode)
                        if (key == b.event) expected = b.type;
                }
                EXPECT_EQ(int(pEvent->getType()), expected) << key;
            }
        }
    }
    // 31 eventIns and 43 eventOuts, which is what remains of 184 and 196 in TotalsOfEntries after
    // the 153 events of exposed fields are taken from each.
    EXPECT_EQ(declared, 31 + 43);
}

TEST_F(WRL_Catalogue, FreshNodeReadsTheSharedDefaults)
{
    WRL_Node grid(WRL_pNodeDefinition_ElevationGrid, NULL, NULL);
    // Nothing has been written to this node, so the value read is the default from its definition.
    EXPECT_EQ(grid.getFieldDataValue(WRL_fieldPosition_ElevationGrid_xSpacing)->getSFFloat(), 0.0f);
    EXPECT_EQ(grid.getFieldDataValue(WRL_fieldPosition_ElevationGrid_height)->getType(), e_MFFloat);

    WRL_Node faces(WRL_pNodeDefinition_IndexedFaceSet, NULL, NULL);
    const WRL_DataValue* pDefault = defaultOf(WRL_pNodeDefinition_IndexedFaceSet, WRL_fieldPosition_IndexedFaceSet_coordIndex);
    // Compares addresses, not contents: until its first write, the node hands out the shared
    // default object itself.
    EXPECT_EQ(faces.getFieldDataValue(WRL_fieldPosition_IndexedFaceSet_coordIndex), pDefault);
    // Asking for write access gives the node a value of its own. Without that step, an index added
    // to one face set would appear in all others that still use the default.
    WRL_DataValue* pOwn = faces.getFieldDataValueForWrite(WRL_fieldPosition_IndexedFaceSet_coordIndex);
    EXPECT_NE(pOwn, pDefault);
    pOwn->getMFInt32ForWrite()->_value_VEC.push_back(-1);
    // The -1 went into the node's own list, so the shared default must still be empty.
    EXPECT_EQ(pDefault->getMFInt32()->_value_VEC.size(), 0u);
}

TEST_F(WRL_Catalogue, WritingThroughADefaultFailsItsCheck)
{
    WRL_DataValue* pDefault = WRL_pNodeDefinition_IndexedFaceSet->getField(WRL_fieldPosition_IndexedFaceSet_coordIndex)->getDefaultValue();
    // The failed check ends the process, so the call runs in a child and the catalogue of this
    // process is not touched. Both the exit status 16 and the text of the check on the error
    // stream have to match, so an exit for another reason does not count. Two list types are tried
    // because each has its own write accessor.
    EXPECT_EXIT(pDefault->getMFInt32ForWrite(), ::testing::ExitedWithCode(16), "!_readOnly");
    WRL_DataValue* pPoint = WRL_pNodeDefinition_Coordinate->getField(WRL_fieldPosition_Coordinate_point)->getDefaultValue();
    EXPECT_EXIT(pPoint->getMFVec3fForWrite(), ::testing::ExitedWithCode(16), "!_readOnly");
}

TEST_F(WRL_Catalogue, ASecondBuildKeepsTheCatalogue)
{
    // The pointers are kept from before the second call, since a rebuild would replace the globals
    // and leave nothing to compare with.
    WRL_NodeDefinitionTable* pTable = WRL_pBuiltInNodeDefinitionTable;
    WRL_NodeDefinition* pShape = WRL_pNodeDefinition_Shape;
    WRL_createBuiltInNodeDefinitions();
    EXPECT_EQ(WRL_pBuiltInNodeDefinitionTable, pTable);
    EXPECT_EQ(WRL_pNodeDefinition_Shape, pShape);
    // The pointer alone would not show entries appended a second time to the same definition. Two
    // fields, and not four, show that the repeated call added nothing.
    EXPECT_EQ(pShape->getFieldCount(), 2);
}

} // namespace
