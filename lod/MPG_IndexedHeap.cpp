#include "MPG_IndexedHeap.h"

#include <algorithm>
#include <cmath>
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
    : _less(less), _equal(equal), _plainOrder(less == smp::_smpFloatLess && equal == smp::_smpFloatEqual),
      _nIds(capacity > 0 ? capacity : 0), _nextFresh(0), _runHead(0), _runLive(0), _runOpen(true), _slots(nullptr),
      _count(0), _slotCapacity(0) {
    _where_VEC.assign(static_cast<size_t>(_nIds), k_notQueued);
    _run_VEC.reserve(static_cast<size_t>(_nIds));
}

void MPG_IndexedHeap::reserveSlots(int n) {
    if (n <= _slotCapacity) return;
    // Slot 5, the first grandchild of the root, starts a cache line; 8 slots of padding leave
    // room for any start of the vector's storage.
    std::vector<Slot> store(static_cast<size_t>(n) + 11);
    const uintptr_t base = reinterpret_cast<uintptr_t>(store.data() + 5);
    const size_t shift = ((64 - base % 64) % 64) / sizeof(Slot);
    Slot* slots = store.data() + shift;
    if (_count > 0) std::memcpy(slots, _slots, static_cast<size_t>(_count) * sizeof(Slot));
    _slotStore_VEC.swap(store);
    _slots = slots;
    _slotCapacity = n;
}

int MPG_IndexedHeap::takeId() {
    if (!_free_VEC.empty()) {
        const int id = _free_VEC.back();
        _free_VEC.pop_back();
        return id;
    }
    if (_nextFresh == _nIds) {
        _where_VEC.push_back(k_notQueued);
        ++_nIds;
    }
    return _nextFresh++;
}

void MPG_IndexedHeap::freeId(int id) {
    _where_VEC[id] = k_notQueued;
    _free_VEC.push_back(id);
}

void MPG_IndexedHeap::sealRun() {
    if (!_runOpen) return;
    _runOpen = false;
    bool sortable = _plainOrder;
    for (size_t k = 0; k < _run_VEC.size() && sortable; ++k) {
        const float key = runKey(_run_VEC[k]);
        // NaN has no place in the order, and -0 sorts as a word before +0, which it equals.
        if (std::isnan(key) || (key == 0.0f && std::signbit(key))) sortable = false;
    }
    if (!sortable) {
        // The entries go to the tree in the order they came.
        reserveSlots(static_cast<int>(_run_VEC.size()));
        for (const uint64_t word : _run_VEC) {
            const int s = _count++;
            _slots[s] = Slot{runKey(word), runItem(word)};
            _where_VEC[_slots[s].item] = s;
            siftUp(s);
        }
        _runLive = 0;
        std::vector<uint64_t>().swap(_run_VEC);
        return;
    }
    std::sort(_run_VEC.begin(), _run_VEC.end());
    for (size_t k = 0; k < _run_VEC.size(); ++k) _where_VEC[runItem(_run_VEC[k])] = runWhere(static_cast<int>(k));
}

bool MPG_IndexedHeap::runHeadFirst() {
    const int n = static_cast<int>(_run_VEC.size());
    while (_runHead < n && runItem(_run_VEC[_runHead]) < 0) ++_runHead;
    if (_runHead == n) {
        if (n > 0) {
            std::vector<uint64_t>().swap(_run_VEC);
            _runHead = 0;
        }
        return false;
    }
    if (_count == 0) return true;
    const uint64_t head = _run_VEC[_runHead];
    return PlainBefore()(runKey(head), runItem(head), _slots[0].key, _slots[0].item);
}

// Both sifts hold the moving entry aside and shift the others into the hole, so that each
// level writes one slot instead of swapping two; the entries end where the swaps would put them.
// The order (compare) is passed in, so that the plain float order is inlined.
template <class Before> void MPG_IndexedHeap::siftUp(int b, Before before) {
    if (b <= 0 || b >= _count) return;
    Slot* slots = _slots;
    int* where = _where_VEC.data();
    const Slot moving = slots[b];
    while (b > 0) {
        const int p = (b - 1) / e_Arity;
        const Slot parent = slots[p];
        // Stop when the parent sorts before the moving entry.
        if (before(parent.key, parent.item, moving.key, moving.item)) break;
        slots[b] = parent;
        where[parent.item] = b;
        b = p;
    }
    slots[b] = moving;
    where[moving.item] = b;
}

template <class Before> int MPG_IndexedHeap::siftDown(int a, Before before) {
    if (a < 0 || a >= _count - 1) return a;
    Slot* slots = _slots;
    int* where = _where_VEC.data();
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
        where[child.item] = a;
        a = m;
    }
    slots[a] = moving;
    where[moving.item] = a;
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
    const int id = _slots[s].item;
    --_count;
    if (s < _count) {
        _slots[s] = _slots[_count];
        _where_VEC[_slots[s].item] = s;
        // The entry moved in from the end may belong above s as well as below it.
        if (siftDown(s) == s) siftUp(s);
    }
    freeId(id);
}

int MPG_IndexedHeap::push(float key) {
    if (_runOpen) {
        // Room first, so that a failed allocation loses no id.
        if (_run_VEC.size() == _run_VEC.capacity()) _run_VEC.reserve(_run_VEC.empty() ? 16 : 2 * _run_VEC.size());
        const int id = takeId();
        _where_VEC[id] = runWhere(static_cast<int>(_run_VEC.size()));
        _run_VEC.push_back(runWord(key, id));
        ++_runLive;
        return id;
    }
    if (_count >= _slotCapacity) reserveSlots(_slotCapacity > 0 ? 2 * _slotCapacity : 16);
    const int id = takeId();
    const int s = _count++;
    _slots[s] = Slot{key, id};
    _where_VEC[id] = s;
    siftUp(s);
    return id;
}

int MPG_IndexedHeap::peek() {
    sealRun();
    if (runHeadFirst()) return runItem(_run_VEC[_runHead]);
    return _count > 0 ? _slots[0].item : -1;
}

int MPG_IndexedHeap::pop() {
    sealRun();
    if (runHeadFirst()) {
        const int id = runItem(_run_VEC[_runHead++]);
        --_runLive;
        freeId(id);
        return id;
    }
    if (_count <= 0) return -1;
    const int id = _slots[0].item;
    removeAt(0);
    return id;
}

void MPG_IndexedHeap::remove(int id) {
    if (id < 0 || id >= _nIds) return;
    sealRun();
    const int w = _where_VEC[id];
    if (w == k_notQueued) return;
    if (w >= 0) {
        removeAt(w);
        return;
    }
    _run_VEC[runIndex(w)] |= 0xFFFFFFFFu;
    --_runLive;
    freeId(id);
}
