#ifndef MPG_INDEXEDHEAP_H
#define MPG_INDEXEDHEAP_H

#include <cstdint>
#include <cstring>
#include <vector>

// A min-heap of float keys whose entries keep a stable item id while they move, so that an
// entry can be taken out of the middle by its id. Ids are recycled: the most recently freed id
// is the next one handed out, and when none is free, the lowest id never handed out. Equal keys
// pop smallest id first.
class MPG_IndexedHeap {
public:
    typedef bool (*KeyCompare)(float a, float b);

    // capacity > 0 makes that many ids up front, so that pushes up to that count never allocate.
    MPG_IndexedHeap(KeyCompare less, KeyCompare equal, int capacity);

    // The id of the new entry.
    int push(float key);
    // The id of the entry with the smallest key, taken out; -1 when empty.
    int pop();
    // The id that pop would return now, left in place; -1 when empty.
    int peek();
    // Takes the entry out; nothing for an id that is out of range or not queued.
    void remove(int id);
    // The number of ids ever made (not the number queued).
    int size() const { return _nIds; }
    // The number of queued entries.
    int getNumberOfQueued() const { return _count + _runLive; }
    // True when id is in range and queued.
    bool isQueued(int id) const { return id >= 0 && id < _nIds && _where_VEC[id] != k_notQueued; }
    // The key of a queued id (no check).
    float getKey(int id) const {
        const int w = _where_VEC[id];
        return w >= 0 ? _slots[w].key : runKey(_run_VEC[runIndex(w)]);
    }

private:
    // Children per node. Pops and ties depend only on the (key, id) order and the free ids only
    // on the order of removals, so the shape of the tree changes nothing outside the heap; a
    // wider node makes the sift-downs, which dominate, shallower.
    enum { e_Arity = 4 };
    // A slot's key and item side by side: a sift reads both of each child it compares.
    struct Slot {
        float key;
        int item;
    };
    // _where_VEC[id]: the heap slot of a queued id (>= 0), k_notQueued, or its place in the run.
    static constexpr int k_notQueued = -1;
    static int runIndex(int where) { return -2 - where; }
    static int runWhere(int index) { return -2 - index; }

    // The pushes made before anything is popped or removed (a whole level's edges at once) go
    // to the run: sorted once, popped from its head, removed by leaving a hole. Everything
    // pushed later goes to the tree. A pop takes the smaller of the run's head and the root.
    // A run entry is one word that sorts as (key, id) does: the key's bits turned to an unsigned
    // order above the id; a hole has id bits all ones.
    static uint64_t runWord(float key, int id) {
        uint32_t bits;
        std::memcpy(&bits, &key, sizeof bits);
        bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
        return static_cast<uint64_t>(bits) << 32 | static_cast<uint32_t>(id);
    }
    static float runKey(uint64_t word) {
        uint32_t bits = static_cast<uint32_t>(word >> 32);
        bits = (bits & 0x80000000u) != 0 ? bits & 0x7FFFFFFFu : ~bits;
        float key;
        std::memcpy(&key, &bits, sizeof key);
        return key;
    }
    static int runItem(uint64_t word) { return static_cast<int>(static_cast<uint32_t>(word)); }
    void sealRun();
    bool runHeadFirst();
    int takeId();
    void freeId(int id);

    // The sifts take the key order as a template argument, so that the plain float order
    // (the simplifier's) is inlined instead of called through the pointers.
    template <class Before> void siftUp(int b, Before before);
    // Returns the slot where the entry ends.
    template <class Before> int siftDown(int a, Before before);
    void siftUp(int b);
    int siftDown(int a);
    // Takes the tree entry in slot s out and frees its id.
    void removeAt(int s);
    // Grows the slots to hold at least n, keeping the contents.
    void reserveSlots(int n);

    KeyCompare _less;
    KeyCompare _equal;
    bool _plainOrder; // _less and _equal are _smpFloatLess and _smpFloatEqual
    int _nIds;
    int _nextFresh;               // ids below it have been handed out at least once
    std::vector<int> _free_VEC;   // freed ids, the most recent last
    std::vector<int> _where_VEC;  // per id
    // The run: sorted once sealed.
    std::vector<uint64_t> _run_VEC;
    int _runHead;
    int _runLive;
    bool _runOpen;
    // The tree lives inside _slotStore_VEC at _slots, placed so that every node's children share
    // one half cache line and every node's grandchildren fill two whole lines.
    std::vector<Slot> _slotStore_VEC;
    Slot* _slots;
    int _count;
    int _slotCapacity;
};

namespace smp {
// The simplifier's key callbacks: a < b and a == b.
bool _smpFloatLess(float a, float b);
bool _smpFloatEqual(float a, float b);
} // namespace smp

#endif
