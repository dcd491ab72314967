// A measurement time line: one value per 100 Hz or 10 Hz position, addressed by absolute
// index. Storage is paged and pages never move or get freed while the history lives, so
// readers on other threads may read without the lock up to the published length. Pages
// are stored only where values are written; an unwritten page reads as the empty value.
// The start may move backwards (TIME CODE) without moving anything. The writer takes new
// pages from a pool of spare pages that a thread other than the audio thread keeps filled
// (MakeSpares outside the lock, AddSpares under it); only a dry pool makes it allocate.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

// Every history index the engine writes is below this (at 100 Hz: 2^25 positions, 93 h;
// a time code of 23:00:00:00 is index 8.28 M). Writes at or beyond it are dropped and
// the readouts go on. State loaders must refuse larger lengths with the same constant.
constexpr int64_t kHistoryIndexLimit = int64_t(1) << 25;

// `DSPIncompleteType`, one byte per position.
enum DSPIncompleteType : uint8_t {
    kMeasuredWarmingUp = 0,  // measured while the windows were not full after a (re)start
    kMeasuredFull = 1,       // measured with full windows
    kNeverMeasured = 2,      // the fill value of new entries
};

template <typename T>
class MeasurementHistory {
public:
    static constexpr int kPageBits = 13;
    static constexpr int64_t kPageSize = int64_t(1) << kPageBits;
    static constexpr int64_t kPageCount = kHistoryIndexLimit >> kPageBits;

    explicit MeasurementHistory(T emptyValue) : empty_(emptyValue) {
        for (auto& slot : directory_) slot.store(nullptr, std::memory_order_relaxed);
    }
    ~MeasurementHistory() {
        for (auto& slot : directory_) delete slot.load(std::memory_order_relaxed);
        while (freePages_) {
            Page* next = freePages_->nextFree;
            delete freePages_;
            freePages_ = next;
        }
    }
    MeasurementHistory(const MeasurementHistory&) = delete;
    MeasurementHistory& operator=(const MeasurementHistory&) = delete;

    T EmptyValue() const { return empty_; }

private:
    struct Page;

public:
    // Blank pages made outside the writer's lock (they may be allocated), then handed to
    // the pool with AddSpares; what is not handed over is freed with the batch.
    class SpareBatch {
    public:
        explicit SpareBatch(int64_t count) {
            for (; count > 0; --count) {
                Page* page = new Page;
                page->nextFree = head_;
                head_ = page;
                ++count_;
            }
        }
        ~SpareBatch() {
            while (head_) {
                Page* next = head_->nextFree;
                delete head_;
                head_ = next;
            }
        }
        SpareBatch(const SpareBatch&) = delete;
        SpareBatch& operator=(const SpareBatch&) = delete;
        int64_t Count() const { return count_; }

    private:
        friend class MeasurementHistory;
        Page* head_ = nullptr;
        int64_t count_ = 0;
    };

    // Any thread: the pages in the pool (relaxed: only the writer takes, only the pool's
    // keeper adds, so a reader at worst sees one step late).
    int64_t SpareCount() const { return spareCount_.load(std::memory_order_relaxed); }
    // Any thread: the pages the writer had to allocate because the pool was dry.
    int64_t DryAllocations() const { return dryAllocations_.load(std::memory_order_relaxed); }
    // Writer (under its lock): takes every page of the batch into the pool; allocates nothing.
    void AddSpares(SpareBatch& batch) {
        while (batch.head_) {
            Page* page = batch.head_;
            batch.head_ = page->nextFree;
            page->nextFree = freePages_;
            freePages_ = page;
        }
        spareCount_.store(SpareCount() + batch.count_, std::memory_order_relaxed);
        batch.count_ = 0;
    }

    // Any thread: the published length and first valid index (relaxed: each is a whole
    // value of the last or the current tick).
    int64_t Length() const { return length_.load(std::memory_order_relaxed); }
    int64_t FirstValid() const { return first_.load(std::memory_order_relaxed); }

    // Any thread: the value at an index; the empty value outside the stored pages.
    T Get(int64_t index) const {
        if (index < 0 || index >= kHistoryIndexLimit) return empty_;
        const Page* page = directory_[index >> kPageBits].load(std::memory_order_acquire);
        if (!page) return empty_;
        return page->values[index & (kPageSize - 1)].load(std::memory_order_relaxed);
    }
    T operator[](int64_t index) const { return Get(index); }

    // The operations below are the writer's (the engine under the plug-in lock).

    void SetFirstValid(int64_t first) { first_.store(std::clamp<int64_t>(first, 0, kHistoryIndexLimit), std::memory_order_relaxed); }

    // Overwrites an index inside [0, limit); grows the length to index + 1 when needed
    // without filling what lies between (use Put for that).
    void Set(int64_t index, T value) {
        if (index < 0 || index >= kHistoryIndexLimit) return;
        const int64_t length = Length();
        Page* page = directory_[index >> kPageBits].load(std::memory_order_relaxed);
        if (!page) page = PageFor(index);
        page->values[index & (kPageSize - 1)].store(value, std::memory_order_relaxed);
        if (index >= length) length_.store(index + 1, std::memory_order_relaxed);
    }

    // Write with gap filling: when shorter than the first valid index the history first
    // grows to it (empty values), then the value overwrites the index or is appended;
    // skipped positions get gapValue. False when the index is outside [0, limit).
    bool Put(int64_t index, T value, T gapValue) {
        if (index < 0 || index >= kHistoryIndexLimit) return false;
        // The ticks' case, kept inline: an overwrite or the next position on a stored page.
        const int64_t length = Length();
        if (index <= length && length >= FirstValid()) {
            if (Page* page = directory_[index >> kPageBits].load(std::memory_order_relaxed)) {
                page->values[index & (kPageSize - 1)].store(value, std::memory_order_relaxed);
                if (index == length) length_.store(index + 1, std::memory_order_relaxed);
                return true;
            }
        }
        PutWithGaps(index, value, gapValue);
        return true;
    }
    bool Put(int64_t index, T value) { return Put(index, value, empty_); }

    // New entries get the empty value; shrinking drops entries from the end.
    void Resize(int64_t length) {
        length = std::clamp<int64_t>(length, 0, kHistoryIndexLimit);
        const int64_t old = Length();
        if (length == old + 1) {
            // Growth by one position (the state series at every tick), without the fill loop.
            if (Page* page = directory_[old >> kPageBits].load(std::memory_order_relaxed))
                page->values[old & (kPageSize - 1)].store(empty_, std::memory_order_relaxed);
        } else if (length > old) {
            Fill(old, length, empty_);
        }
        length_.store(length, std::memory_order_relaxed);
    }

    // Writes the value over [from, to) inside the length; pages not yet stored are
    // skipped when the value is the empty value, which they read as already.
    void Fill(int64_t from, int64_t to, T value) {
        from = std::max<int64_t>(from, 0);
        to = std::min(to, kHistoryIndexLimit);
        while (from < to) {
            const int64_t pageEnd = std::min(to, ((from >> kPageBits) + 1) << kPageBits);
            Page* page = directory_[from >> kPageBits].load(std::memory_order_relaxed);
            if (page || !(value == empty_)) {
                if (!page) page = PageFor(from);
                for (int64_t i = from; i < pageEnd; ++i)
                    page->values[i & (kPageSize - 1)].store(value, std::memory_order_relaxed);
            }
            from = pageEnd;
        }
        if (to > Length()) length_.store(to, std::memory_order_relaxed);
    }

    // Empties the history (length 0, first valid index 0). The pages are kept for reuse,
    // never freed, so a reader still holding one reads memory that stays valid.
    void Clear() {
        length_.store(0, std::memory_order_relaxed);
        first_.store(0, std::memory_order_relaxed);
        for (int64_t slot = 0; slot < highestPage_; ++slot) {
            Page* page = directory_[slot].exchange(nullptr, std::memory_order_acq_rel);
            if (page) {
                page->nextFree = freePages_;
                freePages_ = page;
                spareCount_.store(SpareCount() + 1, std::memory_order_relaxed);
            }
        }
        highestPage_ = 0;
    }

    // Pages stored (for memory figures).
    int64_t StoredPages() const {
        int64_t count = 0;
        for (int64_t slot = 0; slot < highestPage_; ++slot)
            if (directory_[slot].load(std::memory_order_relaxed)) ++count;
        return count;
    }

private:
    [[gnu::noinline]] void PutWithGaps(int64_t index, T value, T gapValue) {
        const int64_t length = Length();
        const int64_t first = FirstValid();
        if (length < first) Fill(length, first, empty_);
        const int64_t grown = std::max(length, first);
        if (index > grown) Fill(grown, index, gapValue);
        Set(index, value);
    }

    struct Page {
        Page* nextFree = nullptr;
        std::atomic<T> values[kPageSize];
    };

    // Writer: the page of an index, taken from the pool or, when the pool is dry, allocated
    // (counted) rather than losing the value; filled with the empty value before it is
    // published.
    [[gnu::noinline]] Page* PageFor(int64_t index) {
        const int64_t slot = index >> kPageBits;
        Page* page = directory_[slot].load(std::memory_order_relaxed);
        if (page) return page;
        if (freePages_) {
            page = freePages_;
            freePages_ = page->nextFree;
            spareCount_.store(SpareCount() - 1, std::memory_order_relaxed);
        } else {
            page = new Page;
            dryAllocations_.store(DryAllocations() + 1, std::memory_order_relaxed);
        }
        page->nextFree = nullptr;
        for (auto& value : page->values) value.store(empty_, std::memory_order_relaxed);
        directory_[slot].store(page, std::memory_order_release);
        highestPage_ = std::max(highestPage_, slot + 1);
        return page;
    }

    const T empty_;
    std::atomic<int64_t> length_{0};
    std::atomic<int64_t> first_{0};
    std::atomic<Page*> directory_[kPageCount];
    int64_t highestPage_ = 0;  // writer only
    Page* freePages_ = nullptr;  // writer only
    std::atomic<int64_t> spareCount_{0};  // written by the writer only
    std::atomic<int64_t> dryAllocations_{0};  // written by the writer only
};

using FloatHistory = MeasurementHistory<float>;
using ByteHistory = MeasurementHistory<uint8_t>;
