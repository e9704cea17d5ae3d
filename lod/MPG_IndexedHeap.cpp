#include "MPG_IndexedHeap.h"

#include <cstddef>

namespace smp {
bool _smpFloatLess(float a, float b) { return a < b; }
bool _smpFloatEqual(float a, float b) { return a == b; }
} // namespace smp

MPG_IndexedHeap::MPG_IndexedHeap(KeyCompare less, KeyCompare equal, int capacity)
    : _less(less), _equal(equal), _count(0) {
    if (capacity > 0) {
        _key_VEC.assign(static_cast<size_t>(capacity), 0.0f);
        _slotOfItem_VEC.resize(static_cast<size_t>(capacity));
        _itemAtSlot_VEC.resize(static_cast<size_t>(capacity));
        for (int i = 0; i < capacity; ++i) _slotOfItem_VEC[i] = _itemAtSlot_VEC[i] = i;
    }
}

bool MPG_IndexedHeap::compare(int i, int j) const {
    const float a = _key_VEC[i];
    const float b = _key_VEC[j];
    if (_less(a, b)) return true;
    return _equal(a, b) && _itemAtSlot_VEC[i] < _itemAtSlot_VEC[j];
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
void MPG_IndexedHeap::siftUp(int b) {
    if (b <= 0 || b >= _count) return;
    const float key = _key_VEC[b];
    const int item = _itemAtSlot_VEC[b];
    while (b > 0) {
        const int p = (b - 1) / 2;
        const float pk = _key_VEC[p];
        // Stop when the parent sorts before the moving entry (compare(p, b)).
        if (_less(pk, key) || (_equal(pk, key) && _itemAtSlot_VEC[p] < item)) break;
        _key_VEC[b] = pk;
        _itemAtSlot_VEC[b] = _itemAtSlot_VEC[p];
        _slotOfItem_VEC[_itemAtSlot_VEC[b]] = b;
        b = p;
    }
    _key_VEC[b] = key;
    _itemAtSlot_VEC[b] = item;
    _slotOfItem_VEC[item] = b;
}

int MPG_IndexedHeap::siftDown(int a) {
    if (a < 0 || a >= _count - 1) return a;
    const float key = _key_VEC[a];
    const int item = _itemAtSlot_VEC[a];
    auto before = [&](float k1, int i1, float k2, int i2) { return _less(k1, k2) || (_equal(k1, k2) && i1 < i2); };
    for (;;) {
        const int left = 2 * a + 1;
        if (left >= _count) break;
        int m = left;
        float mk = _key_VEC[left];
        int mi = _itemAtSlot_VEC[left];
        const int right = left + 1;
        if (right < _count && before(_key_VEC[right], _itemAtSlot_VEC[right], mk, mi)) {
            m = right;
            mk = _key_VEC[right];
            mi = _itemAtSlot_VEC[right];
        }
        if (!before(mk, mi, key, item)) break;
        _key_VEC[a] = mk;
        _itemAtSlot_VEC[a] = mi;
        _slotOfItem_VEC[mi] = a;
        a = m;
    }
    _key_VEC[a] = key;
    _itemAtSlot_VEC[a] = item;
    _slotOfItem_VEC[item] = a;
    return a;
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
