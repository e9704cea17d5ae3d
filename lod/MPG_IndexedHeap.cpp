#include "MPG_IndexedHeap.h"

#include <algorithm>

namespace smp {
bool _smpFloatLess(float a, float b) { return a < b; }
bool _smpFloatEqual(float a, float b) { return a == b; }
} // namespace smp

namespace {

// The plain order: one comparison of the words.
struct PlainBefore {
    bool operator()(uint64_t x, uint64_t y) const { return x < y; }
};

// Another order: smaller key by the callbacks, equal keys by smaller id.
struct CallbackBefore {
    MPG_IndexedHeap::KeyCompare less, equal;
    bool operator()(uint64_t x, uint64_t y) const {
        const float kx = MPG_IndexedHeap::wordKey(x), ky = MPG_IndexedHeap::wordKey(y);
        return less(kx, ky) || (equal(kx, ky) && MPG_IndexedHeap::wordItem(x) < MPG_IndexedHeap::wordItem(y));
    }
};

} // namespace

MPG_IndexedHeap::MPG_IndexedHeap(KeyCompare less, KeyCompare equal, int capacity)
    : _less(less), _equal(equal), _plainOrder(less == smp::_smpFloatLess && equal == smp::_smpFloatEqual),
      _nIds(capacity > 0 ? capacity : 0), _nextFresh(0), _runHead(0), _runLive(0), _runOpen(_plainOrder),
      _slots(nullptr), _count(0), _slotCapacity(0) {
    _ids_VEC.assign(static_cast<size_t>(_nIds), IdRecord{k_notQueued, -1});
    if (_runOpen) _run_VEC.reserve(static_cast<size_t>(_nIds));
}

void MPG_IndexedHeap::reserveSlots(int n) {
    if (n <= _slotCapacity) return;
    // Slot 5, the first grandchild of the root, starts a cache line; 8 slots of padding leave
    // room for any start of the vector's storage.
    std::vector<uint64_t> store(static_cast<size_t>(n) + 11);
    const uintptr_t base = reinterpret_cast<uintptr_t>(store.data() + 5);
    const size_t shift = ((64 - base % 64) % 64) / sizeof(uint64_t);
    uint64_t* slots = store.data() + shift;
    if (_count > 0) std::memcpy(slots, _slots, static_cast<size_t>(_count) * sizeof(uint64_t));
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
        _ids_VEC.push_back(IdRecord{k_notQueued, -1});
        ++_nIds;
    }
    return _nextFresh++;
}

void MPG_IndexedHeap::freeId(int id) {
    _ids_VEC[id].where = k_notQueued;
    _free_VEC.push_back(id);
}

void MPG_IndexedHeap::sealRun() {
    if (!_runOpen) return;
    _runOpen = false;
    if (_run_VEC.empty()) return;
    sortRun();
    for (size_t k = 0; k < _run_VEC.size(); ++k) _ids_VEC[wordItem(_run_VEC[k])].where = runWhere(static_cast<int>(k));
}

void MPG_IndexedHeap::sortRun() {
    const size_t n = _run_VEC.size();
    // Nothing is freed before the run is sealed, so its ids are fresh ones in rising order and a
    // stable sort of the keys alone orders the words: three counting passes over 11, 11 and 10
    // bits of the key, through the tree's slots (empty until now, and sized for the run, which
    // the tree mostly takes over).
    reserveSlots(static_cast<int>(n));
    enum { e_Bits = 11, e_Buckets = 1 << e_Bits };
    std::vector<size_t> counts(3 * static_cast<size_t>(e_Buckets), 0);
    auto digit = [](uint64_t word, int pass) {
        return static_cast<size_t>(word >> (32 + e_Bits * pass)) & (e_Buckets - 1);
    };
    for (const uint64_t word : _run_VEC)
        for (int pass = 0; pass < 3; ++pass) ++counts[static_cast<size_t>(pass) * e_Buckets + digit(word, pass)];
    uint64_t* from = _run_VEC.data();
    uint64_t* to = _slots;
    for (int pass = 0; pass < 3; ++pass) {
        size_t* count = counts.data() + static_cast<size_t>(pass) * e_Buckets;
        // A digit that all words share moves nothing.
        if (count[digit(from[0], pass)] == n) continue;
        size_t sum = 0;
        for (int b = 0; b < e_Buckets; ++b) {
            const size_t c = count[b];
            count[b] = sum;
            sum += c;
        }
        for (size_t k = 0; k < n; ++k) to[count[digit(from[k], pass)]++] = from[k];
        std::swap(from, to);
    }
    if (from != _run_VEC.data()) std::memcpy(_run_VEC.data(), from, n * sizeof(uint64_t));
}

bool MPG_IndexedHeap::runHeadFirst() {
    const int n = static_cast<int>(_run_VEC.size());
    while (_runHead < n && isHole(_run_VEC[_runHead])) ++_runHead;
    if (_runHead == n) {
        if (n > 0) {
            std::vector<uint64_t>().swap(_run_VEC);
            _runHead = 0;
        }
        return false;
    }
    // The run exists only under the plain order.
    return _count == 0 || _run_VEC[_runHead] < _slots[0];
}

// Both sifts hold the moving entry aside and shift the others into the hole, so that each
// level writes one slot instead of swapping two; the entries end where the swaps would put them.
template <class Before> void MPG_IndexedHeap::siftUp(int b, Before before) {
    if (b <= 0 || b >= _count) return;
    uint64_t* slots = _slots;
    IdRecord* ids = _ids_VEC.data();
    const uint64_t moving = slots[b];
    while (b > 0) {
        const int p = (b - 1) / e_Arity;
        const uint64_t parent = slots[p];
        // Stop when the parent sorts before the moving entry.
        if (before(parent, moving)) break;
        slots[b] = parent;
        ids[wordItem(parent)].where = b;
        b = p;
    }
    slots[b] = moving;
    ids[wordItem(moving)].where = b;
}

template <class Before> int MPG_IndexedHeap::siftDown(int a, Before before) {
    if (a < 0 || a >= _count - 1) return a;
    uint64_t* slots = _slots;
    IdRecord* ids = _ids_VEC.data();
    const uint64_t moving = slots[a];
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
        uint64_t child = slots[first];
        const int last = first + e_Arity <= count ? first + e_Arity : count;
        for (int c = first + 1; c < last; ++c) {
            if (before(slots[c], child)) {
                m = c;
                child = slots[c];
            }
        }
        if (!before(child, moving)) break;
        slots[a] = child;
        ids[wordItem(child)].where = a;
        a = m;
    }
    slots[a] = moving;
    ids[wordItem(moving)].where = a;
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
    const int id = wordItem(_slots[s]);
    --_count;
    if (s < _count) {
        _slots[s] = _slots[_count];
        _ids_VEC[wordItem(_slots[s])].where = s;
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
        _ids_VEC[id].where = runWhere(static_cast<int>(_run_VEC.size()));
        _run_VEC.push_back(entryWord(key, id));
        ++_runLive;
        return id;
    }
    if (_count >= _slotCapacity) reserveSlots(_slotCapacity > 0 ? 2 * _slotCapacity : 16);
    const int id = takeId();
    insert(key, id);
    return id;
}

void MPG_IndexedHeap::insert(float key, int id) {
    const int s = _count++;
    _slots[s] = entryWord(key, id);
    _ids_VEC[id].where = s;
    siftUp(s);
}

void MPG_IndexedHeap::removeQueued(int id) {
    const int w = _ids_VEC[id].where;
    if (w >= 0) {
        removeAt(w);
        return;
    }
    _run_VEC[runIndex(w)] |= 0xFFFFFFFFu;
    --_runLive;
    freeId(id);
}

void MPG_IndexedHeap::replace(const int* removed, int n, const float* keys, int m, int* ids) {
    sealRun();
    if (_count + m > _slotCapacity) reserveSlots(std::max(_count + m, 2 * _slotCapacity));
    _replaced_VEC.clear();
    for (int k = 0; k < n; ++k) {
        const int id = removed[k];
        if (!isQueued(id)) continue;
        bool again = false;
        for (const int earlier : _replaced_VEC) again = again || earlier == id;
        if (again) continue;
        _replaced_VEC.push_back(id);
    }
    // The removals would stack the freed ids in order; the pushes take them from the top, then
    // the ids free before.
    const int freed = static_cast<int>(_replaced_VEC.size());
    for (int j = 0; j < m; ++j) {
        if (j >= freed) {
            ids[j] = takeId();
            insert(keys[j], ids[j]);
            continue;
        }
        const int id = _replaced_VEC[freed - 1 - j];
        ids[j] = id;
        const int w = _ids_VEC[id].where;
        if (w < 0) {
            // From the run to the tree.
            _run_VEC[runIndex(w)] |= 0xFFFFFFFFu;
            --_runLive;
            insert(keys[j], id);
            continue;
        }
        _slots[w] = entryWord(keys[j], id);
        if (siftDown(w) == w) siftUp(w);
    }
    for (int k = 0; k < freed - m; ++k) removeQueued(_replaced_VEC[k]);
}

int MPG_IndexedHeap::peek() {
    sealRun();
    if (runHeadFirst()) return wordItem(_run_VEC[_runHead]);
    return _count > 0 ? wordItem(_slots[0]) : -1;
}

int MPG_IndexedHeap::peekSecond() const {
    // After the first entry comes the smallest of: the first entry's successor in its own part
    // (the run's next entry, or the smallest child of the root) and the other part's first.
    const int n = static_cast<int>(_run_VEC.size());
    int head = _runHead;
    while (head < n && isHole(_run_VEC[head])) ++head;
    const bool runFirst = head < n && (_count == 0 || _run_VEC[head] < _slots[0]);
    uint64_t best = ~uint64_t(0);
    auto consider = [&](uint64_t word) {
        if (_plainOrder ? word < best : (best == ~uint64_t(0) || CallbackBefore{_less, _equal}(word, best))) best = word;
    };
    int runNext = head;
    if (runFirst) {
        ++runNext;
        while (runNext < n && isHole(_run_VEC[runNext])) ++runNext;
    }
    if (runNext < n) consider(_run_VEC[runNext]);
    if (runFirst) {
        if (_count > 0) consider(_slots[0]);
    } else {
        const int last = _count < 1 + e_Arity ? _count : 1 + e_Arity;
        for (int c = 1; c < last; ++c) consider(_slots[c]);
    }
    return best == ~uint64_t(0) ? -1 : wordItem(best);
}

int MPG_IndexedHeap::pop() {
    sealRun();
    if (runHeadFirst()) {
        const int id = wordItem(_run_VEC[_runHead++]);
        --_runLive;
        freeId(id);
        return id;
    }
    if (_count <= 0) return -1;
    const int id = wordItem(_slots[0]);
    removeAt(0);
    return id;
}

void MPG_IndexedHeap::remove(int id) {
    if (id < 0 || id >= _nIds) return;
    sealRun();
    if (_ids_VEC[id].where != k_notQueued) removeQueued(id);
}
