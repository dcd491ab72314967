// An ordered multiset of block powers with counts and double sums per subtree, so that
// BS.1770 gating (mean above a threshold) and nearest-rank percentiles cost O(log n) per
// change and per query. It mirrors a stored history: insert a power when it is written,
// remove the old one when its position is overwritten.
//
// Single-threaded: the writer of the history owns it (the engine under the plug-in lock).
// Storage is paged and never shrinks. A new page is needed only when 4096 distinct powers
// are held beyond what earlier pages hold; another thread makes it ahead (MakeSparePage
// outside the lock, AddSparePage under it), so the writer allocates only when nobody did.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class GatedPowerSet {
    struct Node;

public:
    struct Tally {
        int64_t count = 0;  // number of elements (with repeats)
        double sum = 0.0;   // their sum
        double Mean() const { return count > 0 ? sum / static_cast<double>(count) : 0.0; }
    };

    GatedPowerSet();
    ~GatedPowerSet();
    GatedPowerSet(const GatedPowerSet&) = delete;
    GatedPowerSet& operator=(const GatedPowerSet&) = delete;

    // Adds one element. O(log n); allocates a node page only when the pool is exhausted.
    void Insert(float power);
    // Removes one element equal to power; false (and no change) when none is held.
    bool Remove(float power);
    // Empties the set; keeps the node pages for reuse.
    void Clear();

    // A page of nodes made ahead by a thread other than the writer's.
    class SparePage {
    public:
        SparePage();
        ~SparePage();
        SparePage(SparePage&&) noexcept;
        SparePage& operator=(SparePage&&) noexcept;

    private:
        friend class GatedPowerSet;
        std::unique_ptr<Node[]> nodes_;
    };
    static constexpr int64_t kPageSize = 4096;
    // Any thread: nodes never handed out that the stored pages still hold (relaxed: the
    // writer only lowers it, so a reader at worst sees one step late).
    int64_t UnusedNodes() const { return unusedNodes_.load(std::memory_order_relaxed); }
    // Writer (under its lock): the page joins the storage; allocates nothing.
    void AddSparePage(SparePage&& page);
    // Any thread: pages the writer had to allocate because none was made ahead.
    int64_t DryAllocations() const { return dryAllocations_.load(std::memory_order_relaxed); }

    // Every element: count and sum.
    Tally All() const;
    // Elements strictly above the threshold.
    Tally Above(float threshold) const;
    // Number of elements strictly below the value: the ascending index of the first
    // element not below it (equals Count() when there is none).
    int64_t CountBelow(float value) const;
    // The element at an ascending rank 0 .. Count() - 1 (0 outside that range).
    float ElementAt(int64_t rank) const;

    int64_t Count() const;
    bool Empty() const { return Count() == 0; }

    // BS.1770 gating over the held powers: relative threshold = mean of all elements x
    // relativeFactor (0.1 for -10 LU), and the mean of the elements above both it and the
    // absolute gate 1e-7 (-70 LUFS), compared as floats. 0 when no element passes.
    // Remembers its answer: while the set and the factor stay the same (silence, a pause,
    // blocks below the gate) it takes no walk.
    double RelativeGatedMean(double relativeFactor) const;

    // Loudness-range percentiles by nearest rank over the elements not below the
    // relative threshold (mean x relativeFactor, 0.01 for -20 LU): the 10 % and 95 %
    // powers. valid is false when the set is empty.
    struct RangePowers {
        bool valid = false;
        float low = 0.0f;
        float high = 0.0f;
    };
    // Remembers its walks' answers: after at most one insert, a gate between the same two
    // neighbours and ranks that the insert left on the same elements take no walk.
    RangePowers NearestRankRange(double relativeFactor);

private:
    static constexpr int kPageBits = 12;
    static_assert(kPageSize == int64_t(1) << kPageBits);

    Node& At(int32_t index);
    const Node& At(int32_t index) const;
    void Prefetch(int32_t index) const;
    void PrefetchChildren(const Node& node) const;
    int32_t NewNode(float key);
    void FreeNode(int32_t index);
    void Update(int32_t index);
    int32_t RotateRight(int32_t index);
    int32_t RotateLeft(int32_t index);
    int32_t InsertAt(int32_t index, float key);
    int32_t RemoveAt(int32_t index, float key, bool& removed);
    int32_t Merge(int32_t left, int32_t right);
    // CountBelow, also giving the largest element below the value and the smallest one not
    // below it (-inf and +inf when there is none).
    int64_t CountBelow(float value, float& below, float& notBelow) const;

    // The last NearestRankRange: its gate, the count below it and the gate's neighbours, and
    // the two elements with their ranks; valid while the set changed by at most one insert
    // (of `insertedKey`) since.
    struct RangeMemo {
        bool valid = false;
        bool inserted = false;
        float insertedKey = 0.0f;
        float gate = 0.0f;
        int64_t countBelowGate = 0;
        float belowGate = 0.0f, notBelowGate = 0.0f;
        int64_t lowRank = 0, highRank = 0;
        float low = 0.0f, high = 0.0f;
    };
    RangeMemo rangeMemo_;
    void NoteInsert(float key);

    // Counts every change of the elements (inserts, removals, clears): RelativeGatedMean's
    // last answer holds while it and the factor are those it was given for.
    uint64_t changes_ = 0;
    mutable bool gatedMeanKnown_ = false;
    mutable uint64_t gatedMeanChanges_ = 0;
    mutable double gatedMeanFactor_ = 0.0;
    mutable double gatedMean_ = 0.0;

    std::vector<std::unique_ptr<Node[]>> pages_;
    int32_t root_ = -1;
    int32_t freeList_ = -1;
    int32_t nextUnused_ = 0;  // nodes below this index were handed out at least once
    uint32_t randomState_ = 0x9E3779B9u;
    std::atomic<int64_t> unusedNodes_{0};  // written by the writer only
    std::atomic<int64_t> dryAllocations_{0};  // written by the writer only
};
