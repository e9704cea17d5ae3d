#ifndef MPG_ATTRIBUTES_H
#define MPG_ATTRIBUTES_H

#include <array>

// The four attributes of a face set in stream order; the index of every per-attribute record.
// The attribute kind (MPG_AttributeKind) of index i is i + 1.
enum MPG_AttributeIndex : int { e_Coord = 0, e_Normal = 1, e_Color = 2, e_TexCoord = 3 };
constexpr int MPG_kNumberOfAttributes = 4;

// One T per attribute, indexed by MPG_AttributeIndex: the bit counts, the coders, the value
// arrays of a run.
template <class T>
using MPG_PerAttribute = std::array<T, MPG_kNumberOfAttributes>;

// Ints per quantised value: three coordinates, one normal index, three colour components, two
// texture coordinates.
constexpr MPG_PerAttribute<int> MPG_kValueInts = {3, 1, 3, 2};

#endif
