#include "MPG_IndexedHeap.h"

#include <cstddef>

namespace smp {
bool _smpFloatLess(float a, float b) { return a < b; }
bool _smpFloatEqual(float a, float b) { return a == b; }
} // namespace smp

namespace {

// Entry (k1, i1) sorts before (k2, i2): smaller key, equal keys by smaller id.
struct PlainBefore {
    bool operator()(float k1, int i1, float k2, int i2) const { return k1 < k2 || (k1 == k2 && i1 < i2); }
};

struct CallbackBefore {
    MPG_IndexedHeap::KeyCompare less, equal;
    bool operator()(float k1, int i1, float k2, int i2) const { return less(k1, k2) || (equal(k1, k2) && i1 < i2); }
};

} // namespace

MPG_IndexedHeap::MPG_IndexedHeap(KeyCompare less, KeyCompare equal, int capacity)
    : _less(less), _equal(equal), _count(0),
      _plainOrder(less == smp::_smpFloatLess && equal == smp::_smpFloatEqual) {
    if (capacity > 0) {
        _key_VEC.assign(static_cast<size_t>(capacity), 0.0f);
        _slotOfItem_VEC.resize(static_cast<size_t>(capacity));
        _itemAtSlot_VEC.resize(static_cast<size_t>(capacity));
        for (int i = 0; i < capacity; ++i) _slotOfItem_VEC[i] = _itemAtSlot_VEC[i] = i;
    }
}

void MPG_IndexedHeap::swapSlots(int a, int b) {
    const int n = size();
    if (a == b || a < 0 || b < 0 || a >= n || b >= n) return;
    const float key = _key_VEC[a];
    _key_VEC[a] = _key_VEC[b];
    _key_VEC[b] = key;
    const int item = _itemAtSlot_VEC[a];
    _itemAtSlot_VEC[a] = _itemAtSlot_VEC[b];
    _itemAtSlot_VEC[b] = item;
    _slotOfItem_VEC[_itemAtSlot_VEC[a]] = a;
    _slotOfItem_VEC[_itemAtSlot_VEC[b]] = b;
}

// Both sifts hold the moving entry aside and shift the others into the hole, so that each
// level writes one slot instead of swapping two; the entries end where the swaps would put them.
// The order (compare) is passed in, so that the plain float order is inlined.
template <class Before> void MPG_IndexedHeap::siftUp(int b, Before before) {
    if (b <= 0 || b >= _count) return;
    float* keys = _key_VEC.data();
    int* items = _itemAtSlot_VEC.data();
    int* slotOf = _slotOfItem_VEC.data();
    const float key = keys[b];
    const int item = items[b];
    while (b > 0) {
        const int p = (b - 1) / 2;
        const float pk = keys[p];
        const int pi = items[p];
        // Stop when the parent sorts before the moving entry.
        if (before(pk, pi, key, item)) break;
        keys[b] = pk;
        items[b] = pi;
        slotOf[pi] = b;
        b = p;
    }
    keys[b] = key;
    items[b] = item;
    slotOf[item] = b;
}

template <class Before> int MPG_IndexedHeap::siftDown(int a, Before before) {
    if (a < 0 || a >= _count - 1) return a;
    float* keys = _key_VEC.data();
    int* items = _itemAtSlot_VEC.data();
    int* slotOf = _slotOfItem_VEC.data();
    const float key = keys[a];
    const int item = items[a];
    const int count = _count;
    for (;;) {
        const int left = 2 * a + 1;
        if (left >= count) break;
        int m = left;
        float mk = keys[left];
        int mi = items[left];
        const int right = left + 1;
        if (right < count && before(keys[right], items[right], mk, mi)) {
            m = right;
            mk = keys[right];
            mi = items[right];
        }
        if (!before(mk, mi, key, item)) break;
        keys[a] = mk;
        items[a] = mi;
        slotOf[mi] = a;
        a = m;
    }
    keys[a] = key;
    items[a] = item;
    slotOf[item] = a;
    return a;
}

void MPG_IndexedHeap::siftUp(int b) {
    if (_plainOrder) siftUp(b, PlainBefore());
    else siftUp(b, CallbackBefore{_less, _equal});
}

int MPG_IndexedHeap::siftDown(int a) {
    return _plainOrder ? siftDown(a, PlainBefore()) : siftDown(a, CallbackBefore{_less, _equal});
}

void MPG_IndexedHeap::removeAt(int s) {
    if (s < 0 || s >= _count) return;
    --_count;
    swapSlots(s, _count);
    // The entry moved in from the end may belong above s as well as below it.
    if (s < _count && siftDown(s) == s) siftUp(s);
}

int MPG_IndexedHeap::push(float key) {
    const int s = _count++;
    if (s < size()) {
        _key_VEC[s] = key;
    } else {
        _key_VEC.push_back(key);
        _slotOfItem_VEC.push_back(s);
        _itemAtSlot_VEC.push_back(s);
    }
    const int id = _itemAtSlot_VEC[s];
    siftUp(s);
    return id;
}

int MPG_IndexedHeap::pop() {
    if (_count <= 0) return -1;
    removeAt(0);
    return _itemAtSlot_VEC[_count];
}

void MPG_IndexedHeap::remove(int id) {
    if (id < 0 || id >= size()) return;
    removeAt(_slotOfItem_VEC[id]);
}

bool MPG_IndexedHeap::isQueued(int id) const {
    return id >= 0 && id < size() && _slotOfItem_VEC[id] < _count;
}
