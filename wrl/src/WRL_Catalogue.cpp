/*
 * Builds the catalogue of built-in node types from one table, WRL_Catalogue.def, included here
 * three times with different macro meanings. The first pass defines the globals for types, fields
 * and events, the second turns each type into a builder function, and the third calls the
 * builders. A builder creates its definition, appends the entries in table order, stores their
 * positions in the globals and fixes the defaults. The builders share pDefinition and nodeIndex,
 * so they must run one after the other in table order. Until then the positions are -1 and the
 * pointers NULL.
 */
#include "WRL_Catalogue.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "COM_Assert.h"
#include "WRL_DataValue.h"
#include "WRL_NodeDefinition.h"

// ---- The globals, all unset until the catalogue is built ----

WRL_NodeDefinitionTable* WRL_pBuiltInNodeDefinitionTable = NULL;

// The macros paste the type and entry names into the names of globals. An entry
// WRL_EXPOSEDFIELD(Transform, translation, ...) would define
// WRL_fieldPosition_Transform_translation, WRL_eventInPosition_Transform_set_translation and
// WRL_eventOutPosition_Transform_translation_changed, together with pointers to the two events.
#define WRL_NODE(N)                                                                                \
    int32_t WRL_nodeIndex_##N = -1;                                                                \
    WRL_NodeDefinition* WRL_pNodeDefinition_##N = NULL;
#define WRL_EVENTIN(N, e, t) int32_t WRL_eventInPosition_##N##_##e = -1;
#define WRL_EVENTOUT(N, e, t) int32_t WRL_eventOutPosition_##N##_##e = -1;
#define WRL_FIELD(N, f, t, ...) int32_t WRL_fieldPosition_##N##_##f = -1;
#define WRL_EXPOSEDFIELD(N, f, t, ...)                                                             \
    int32_t WRL_fieldPosition_##N##_##f = -1;                                                      \
    int32_t WRL_eventInPosition_##N##_set_##f = -1;                                                \
    int32_t WRL_eventOutPosition_##N##_##f##_changed = -1;                                         \
    WRL_Event* WRL_pEventIn_##N##_set_##f = NULL;                                                  \
    WRL_Event* WRL_pEventOut_##N##_##f##_changed = NULL;
#include "WRL_Catalogue.def"

namespace {

// One number or text of a default as the table writes it.
struct DefaultItem {
    // The constructors convert implicitly so that a braced list in the table can mix whole
    // numbers, decimals and texts. A plain 0 matches the int version exactly and is not taken for
    // a NULL text.
    DefaultItem(int value) : number(value) {}
    DefaultItem(double value) : number(value) {}
    DefaultItem(const char* value) : text(value) {}
    double number = 0;
    // NULL marks the item as a number; the checks below rely on this.
    const char* text = NULL;
};
typedef std::initializer_list<DefaultItem> Defaults;

std::vector<float> defaultFloats(Defaults items, std::size_t tupleSize)
{
    // Six numbers with a tuple size of 3 pass as two tuples, four do not. An empty list passes for
    // each size and gives an empty array.
    COM_ASSERT(items.size() % tupleSize == 0, "default of a wrong length");
    std::vector<float> floats;
    floats.reserve(items.size());
    for (const DefaultItem& item : items) {
        COM_ASSERT(item.text == NULL, "number expected in a default");
        floats.push_back(static_cast<float>(item.number));
    }
    return floats;
}

double defaultNumber(Defaults items)
{
    // The size is tested first, because begin() of an empty list may not be read.
    COM_ASSERT(items.size() == 1 && items.begin()->text == NULL, "one number expected in a default");
    return items.begin()->number;
}

// The setter is passed as a member pointer so that the five float array types can share one path.
void setFloatArray(WRL_DataValue* value, Defaults items, int tupleSize,
                   void (WRL_DataValue::*setter)(const WRL_FloatArray&))
{
    WRL_FloatArray array;
    // The setter replaces the whole array, tuple size included, and later whole-tuple checks
    // divide by this number.
    array._tupleSize = tupleSize;
    array._value_VEC = defaultFloats(items, tupleSize);
    (value->*setter)(array);
}

// Writes the table's default into a field's fresh default value, by the value's type.
void setDefault(WRL_DataValue* value, Defaults items)
{
    switch (value->getType()) {
    case e_SFBool: value->setSFBool(defaultNumber(items) != 0); break;
    case e_SFInt32: value->setSFInt32(static_cast<int32_t>(defaultNumber(items))); break;
    case e_SFFloat: value->setSFFloat(static_cast<float>(defaultNumber(items))); break;
    case e_SFTime: value->setSFTime(defaultNumber(items)); break;
    // The temporary vector lives until the end of the statement, and the setter copies the numbers
    // out before that.
    case e_SFColor: value->setSFColor(defaultFloats(items, 3).data()); break;
    case e_SFVec3f: value->setSFVec3f(defaultFloats(items, 3).data()); break;
    case e_SFVec2f: value->setSFVec2f(defaultFloats(items, 2).data()); break;
    case e_SFRotation: value->setSFRotation(defaultFloats(items, 4).data()); break;
    case e_SFString:
        COM_ASSERT(items.size() == 1 && items.begin()->text != NULL, "one text expected in a default");
        value->setSFString(items.begin()->text);
        break;
    case e_SFNode:
        COM_ASSERT(items.size() == 0, "an SFNode default is NULL");
        value->setSFNode(NULL);
        break;
    case e_SFImage: {
        std::vector<float> sizes = defaultFloats(items, 3);
        // The modulo check in defaultFloats would also let zero or six numbers through, so the
        // exact count is tested before the three are read.
        COM_ASSERT(sizes.size() == 3, "an SFImage default is width, height, components");
        WRL_SFImage image;
        image._width = static_cast<int>(sizes[0]);
        image._height = static_cast<int>(sizes[1]);
        image._components = static_cast<int>(sizes[2]);
        COM_ASSERT(image._width == 0 && image._height == 0, "an SFImage default has no pixels");
        value->setSFImage(image);
        break;
    }
    case e_MFColor: setFloatArray(value, items, 3, &WRL_DataValue::setMFColor); break;
    case e_MFFloat: setFloatArray(value, items, 1, &WRL_DataValue::setMFFloat); break;
    case e_MFRotation: setFloatArray(value, items, 4, &WRL_DataValue::setMFRotation); break;
    case e_MFVec2f: setFloatArray(value, items, 2, &WRL_DataValue::setMFVec2f); break;
    case e_MFVec3f: setFloatArray(value, items, 3, &WRL_DataValue::setMFVec3f); break;
    case e_MFInt32: {
        WRL_Int32Array array;
        for (float number : defaultFloats(items, 1)) array._value_VEC.push_back(static_cast<int32_t>(number));
        value->setMFInt32(array);
        break;
    }
    case e_MFTime: {
        // Times are taken straight from the items, because the way through defaultFloats would
        // round them to float.
        WRL_TimeArray array;
        for (const DefaultItem& item : items) {
            COM_ASSERT(item.text == NULL, "number expected in a default");
            array._value_VEC.push_back(item.number);
        }
        value->setMFTime(array);
        break;
    }
    case e_MFNode:
        COM_ASSERT(items.size() == 0, "an MFNode default is empty");
        value->setMFNode(WRL_NodeArray());
        break;
    case e_MFString: {
        WRL_StringArray array;
        for (const DefaultItem& item : items) {
            COM_ASSERT(item.text != NULL, "text expected in a default");
            array.append(item.text);
        }
        value->setMFString(array);
        break;
    }
    // Of the known types only SFBinary ends here.
    default: COM_ASSERT(false, "no built-in field has this type");
    }
}

// Appends a field entry and stores its position.
WRL_Field* appendField(WRL_NodeDefinition* pDefinition, const char* name, bool exposed, WRL_DataValueType type,
                       int32_t& position)
{
    // The field is added before its default is written. The returned pointer lets the caller do
    // that afterwards.
    WRL_Field* pField = new WRL_Field(name, exposed, type);
    position = pDefinition->addField(pField);
    return pField;
}

// Appends an eventIn (out 0) or eventOut (out 1) and stores its position.
WRL_Event* appendEvent(WRL_NodeDefinition* pDefinition, const char* name, bool exposedPart, int out,
                       WRL_DataValueType type, int32_t& position)
{
    WRL_Event* pEvent = new WRL_Event(name, exposedPart, out, type);
    // The position refers to one of the globals above, so this assignment is what replaces its -1.
    position = out ? pDefinition->addEventOut(pEvent) : pDefinition->addEventIn(pEvent);
    return pEvent;
}

// Writes the field's default and fixes it.
void setReadOnlyDefault(WRL_Field* pField, Defaults items)
{
    setDefault(pField->getDefaultValue(), items);
    // From here on the getters for writing refuse the default; they assert that a value is not
    // read-only.
    pField->getDefaultValue()->setReadOnly();
}

// One builder function per type, each appending its type's entries in declaration order. Every
// WRL_NODE closes the builder before it and opens its own; the first closes this empty one.
WRL_NodeDefinition* pDefinition = NULL;
// Index of the next type. It grows by one per builder and has to agree with the position that the
// definition table returns.
int32_t nodeIndex = 0;

[[maybe_unused]] void beforeFirstType() {
// Starts with the brace that ends the function before it, so the last builder is closed by the
// brace after the include. The definition is added within the condition of COM_ASSERT, so that
// macro must evaluate its condition.
#define WRL_NODE(N)                                                                                \
    }                                                                                              \
    void build_##N()                                                                               \
    {                                                                                              \
        WRL_nodeIndex_##N = nodeIndex++;                                                           \
        pDefinition = new WRL_NodeDefinition(#N, 0, NULL);                                         \
        COM_ASSERT(WRL_pBuiltInNodeDefinitionTable->addNodeDefinition(pDefinition) == WRL_nodeIndex_##N, \
                   "built-in types are added in index order");                                    \
        WRL_pNodeDefinition_##N = pDefinition;
// The name is turned into text and the type word gets the prefix e_, so SFBool becomes e_SFBool.
// The 0 or 1 chooses between eventIn and eventOut.
#define WRL_EVENTIN(N, e, t) appendEvent(pDefinition, #e, false, 0, e_##t, WRL_eventInPosition_##N##_##e);
#define WRL_EVENTOUT(N, e, t) appendEvent(pDefinition, #e, false, 1, e_##t, WRL_eventOutPosition_##N##_##e);
// The rest of the table entry becomes the braced default; an entry with nothing there gives an
// empty list.
#define WRL_FIELD(N, f, t, ...)                                                                    \
    setReadOnlyDefault(appendField(pDefinition, #f, false, e_##t, WRL_fieldPosition_##N##_##f), {__VA_ARGS__});
// The inner braces give each entry its own pField, so one builder can hold several exposed fields.
#define WRL_EXPOSEDFIELD(N, f, t, ...)                                                             \
    {                                                                                              \
        WRL_Field* pField = appendField(pDefinition, #f, true, e_##t, WRL_fieldPosition_##N##_##f); \
        WRL_pEventIn_##N##_set_##f =                                                               \
            appendEvent(pDefinition, "set_" #f, true, 0, e_##t, WRL_eventInPosition_##N##_set_##f); \
        WRL_pEventOut_##N##_##f##_changed = appendEvent(pDefinition, #f "_changed", true, 1, e_##t, \
                                                        WRL_eventOutPosition_##N##_##f##_changed); \
        setReadOnlyDefault(pField, {__VA_ARGS__});                                                 \
    }
#include "WRL_Catalogue.def"
}

} // namespace

void WRL_createBuiltInNodeDefinitions()
{
    // Built once; a later call keeps the catalogue that the globals already point into.
    if (WRL_pBuiltInNodeDefinitionTable != NULL) return;
    // The table must exist before the calls below, since each builder adds its definition to it.
    WRL_pBuiltInNodeDefinitionTable = new WRL_NodeDefinitionTable(8);
// In this pass only the types expand to code. The other macros are empty, because the builders
// already contain the fields and events.
#define WRL_NODE(N) build_##N();
#define WRL_EVENTIN(N, e, t)
#define WRL_EVENTOUT(N, e, t)
#define WRL_FIELD(N, f, t, ...)
#define WRL_EXPOSEDFIELD(N, f, t, ...)
#include "WRL_Catalogue.def"
}
