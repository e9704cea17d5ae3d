#include "MPG_IndexedHeap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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
      _plainOrder(less == smp::_smpFloatLess && equal == smp::_smpFloatEqual), _slots(nullptr), _nSlots(0),
      _slotCapacity(0) {
    if (capacity > 0) {
        reserveSlots(capacity);
        _slotOfItem_VEC.resize(static_cast<size_t>(capacity));
        for (int i = 0; i < capacity; ++i) {
            _slots[i] = Slot{0.0f, i};
            _slotOfItem_VEC[i] = i;
        }
        _nSlots = capacity;
    }
}

void MPG_IndexedHeap::reserveSlots(int n) {
    if (n <= _slotCapacity) return;
    // Slot 5, the first grandchild of the root, starts a cache line; 8 slots of padding leave
    // room for any start of the vector's storage.
    std::vector<Slot> store(static_cast<size_t>(n) + 11);
    const uintptr_t base = reinterpret_cast<uintptr_t>(store.data() + 5);
    const size_t shift = ((64 - base % 64) % 64) / sizeof(Slot);
    Slot* slots = store.data() + shift;
    if (_nSlots > 0) std::memcpy(slots, _slots, static_cast<size_t>(_nSlots) * sizeof(Slot));
    _slotStore_VEC.swap(store);
    _slots = slots;
    _slotCapacity = n;
}

void MPG_IndexedHeap::swapSlots(int a, int b) {
    const int n = size();
    if (a == b || a < 0 || b < 0 || a >= n || b >= n) return;
    const Slot moved = _slots[a];
    _slots[a] = _slots[b];
    _slots[b] = moved;
    _slotOfItem_VEC[_slots[a].item] = a;
    _slotOfItem_VEC[_slots[b].item] = b;
}

// Both sifts hold the moving entry aside and shift the others into the hole, so that each
// level writes one slot instead of swapping two; the entries end where the swaps would put them.
// The order (compare) is passed in, so that the plain float order is inlined.
template <class Before> void MPG_IndexedHeap::siftUp(int b, Before before) {
    if (b <= 0 || b >= _count) return;
    Slot* slots = _slots;
    int* slotOf = _slotOfItem_VEC.data();
    const Slot moving = slots[b];
    while (b > 0) {
        const int p = (b - 1) / e_Arity;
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
    Slot* slots = _slots;
    int* slotOf = _slotOfItem_VEC.data();
    const Slot moving = slots[a];
    const int count = _count;
    for (;;) {
        const int first = e_Arity * a + 1;
        if (first >= count) break;
        // All grandchildren form one block of two cache lines: fetch both while the children
        // compare, whichever child wins (only addresses inside the array are formed).
        const int grand = e_Arity * first + 1;
        if (grand < count) __builtin_prefetch(slots + grand);
        if (grand + 8 < count) __builtin_prefetch(slots + grand + 8);
        int m = first;
        Slot child = slots[first];
        const int last = first + e_Arity <= count ? first + e_Arity : count;
        for (int c = first + 1; c < last; ++c) {
            if (before(slots[c].key, slots[c].item, child.key, child.item)) {
                m = c;
                child = slots[c];
            }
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
        _slots[s].key = key;
    } else {
        if (s >= _slotCapacity) reserveSlots(_slotCapacity > 0 ? 2 * _slotCapacity : 16);
        _slots[s] = Slot{key, s};
        ++_nSlots;
        _slotOfItem_VEC.push_back(s);
    }
    const int id = _slots[s].item;
    siftUp(s);
    return id;
}

int MPG_IndexedHeap::pop() {
    if (_count <= 0) return -1;
    removeAt(0);
    return _slots[_count].item;
}

void MPG_IndexedHeap::remove(int id) {
    if (id < 0 || id >= size()) return;
    removeAt(_slotOfItem_VEC[id]);
}

bool MPG_IndexedHeap::isQueued(int id) const {
    return id >= 0 && id < size() && _slotOfItem_VEC[id] < _count;
}
