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
        _slot_VEC.resize(static_cast<size_t>(capacity));
        _slotOfItem_VEC.resize(static_cast<size_t>(capacity));
        for (int i = 0; i < capacity; ++i) {
            _slot_VEC[i] = Slot{0.0f, i};
            _slotOfItem_VEC[i] = i;
        }
    }
}

void MPG_IndexedHeap::swapSlots(int a, int b) {
    const int n = size();
    if (a == b || a < 0 || b < 0 || a >= n || b >= n) return;
    const Slot moved = _slot_VEC[a];
    _slot_VEC[a] = _slot_VEC[b];
    _slot_VEC[b] = moved;
    _slotOfItem_VEC[_slot_VEC[a].item] = a;
    _slotOfItem_VEC[_slot_VEC[b].item] = b;
}

// Both sifts hold the moving entry aside and shift the others into the hole, so that each
// level writes one slot instead of swapping two; the entries end where the swaps would put them.
// The order (compare) is passed in, so that the plain float order is inlined.
template <class Before> void MPG_IndexedHeap::siftUp(int b, Before before) {
    if (b <= 0 || b >= _count) return;
    Slot* slots = _slot_VEC.data();
    int* slotOf = _slotOfItem_VEC.data();
    const Slot moving = slots[b];
    while (b > 0) {
        const int p = (b - 1) / 2;
        const Slot parent = slots[p];
        // Stop when the parent sorts before the moving entry.
        if (before(parent.key, parent.item, moving.key, moving.item)) break;
        slots[b] = parent;
        slotOf[parent.item] = b;
        b = p;
    }
    slots[b] = moving;
    slotOf[moving.item] = b;
}

template <class Before> int MPG_IndexedHeap::siftDown(int a, Before before) {
    if (a < 0 || a >= _count - 1) return a;
    Slot* slots = _slot_VEC.data();
    int* slotOf = _slotOfItem_VEC.data();
    const Slot moving = slots[a];
    const int count = _count;
    for (;;) {
        const int left = 2 * a + 1;
        if (left >= count) break;
        // The children of both children sit side by side: fetch them while these two compare.
        __builtin_prefetch(slots + 2 * left + 1);
        int m = left;
        Slot child = slots[left];
        const int right = left + 1;
        if (right < count && before(slots[right].key, slots[right].item, child.key, child.item)) {
            m = right;
            child = slots[right];
        }
        if (!before(child.key, child.item, moving.key, moving.item)) break;
        slots[a] = child;
        slotOf[child.item] = a;
        a = m;
    }
    slots[a] = moving;
    slotOf[moving.item] = a;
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
        _slot_VEC[s].key = key;
    } else {
        _slot_VEC.push_back(Slot{key, s});
        _slotOfItem_VEC.push_back(s);
    }
    const int id = _slot_VEC[s].item;
    siftUp(s);
    return id;
}

int MPG_IndexedHeap::pop() {
    if (_count <= 0) return -1;
    removeAt(0);
    return _slot_VEC[_count].item;
}

void MPG_IndexedHeap::remove(int id) {
    if (id < 0 || id >= size()) return;
    removeAt(_slotOfItem_VEC[id]);
}

bool MPG_IndexedHeap::isQueued(int id) const {
    return id >= 0 && id < size() && _slotOfItem_VEC[id] < _count;
}
