/*
 * Gives the Vorbis decoder stdio-like read, seek, close and tell functions over two kinds of
 * source, a byte vector with a position and a TFile. The two functions at the end bundle them into
 * tables, and each table must be paired with its own record type, because the callbacks cast the
 * untyped source pointer without checking it. Each seek call takes one from the budget in the
 * record, so the budget has to be refilled before an operation that may seek.
 */
#include "sound/OggInput.h"

#include "core/File.h"

#include <cstring>

namespace {

size_t MemoryRead(void* destination, size_t size, size_t count, void* source) {
    auto* file = static_cast<TOggMemFile*>(source);
    if (size == 0) return 0;
    size_t left = file->data.size() - file->position;
    // Capping the product keeps a huge request from wrapping to a small one. With 10 bytes left
    // and 4096 wanted, 10 are copied and the next call returns 0, the end of the input.
    size_t wanted = count > SIZE_MAX / size ? SIZE_MAX : size * count;
    size_t bytes = wanted < left ? wanted : left;
    if (bytes) std::memcpy(destination, file->data.data() + file->position, bytes);
    file->position += bytes;
    // The decoder asks with an element size of 1, so bytes and elements are the same.
    return bytes;
}

bool SpendSeek(TOggSeekBudget& budget) {
    if (budget.seeksLeft <= 0) return false;
    --budget.seeksLeft;
    return true;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* file = static_cast<TOggMemFile*>(source);
    // The budget is charged before whence is examined, so a refused origin costs a seek too.
    if (!SpendSeek(*file)) return -1;
    const ogg_int64_t size = static_cast<ogg_int64_t>(file->data.size());
    ogg_int64_t base;
    switch (whence) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = static_cast<ogg_int64_t>(file->position); break;
        case SEEK_END: base = size; break;
        default: return -1;
    }
    ogg_int64_t target = base + offset;
    // The position must stay within 0..size, since MemoryRead subtracts it from the unsigned size
    // and would wrap if it lay beyond. In 100 bytes, SEEK_END with +5 lands at 100.
    if (target < 0) target = 0;
    if (target > size) target = size;
    file->position = static_cast<size_t>(target);
    return 0;
}

int MemoryClose(void*) { return 0; }

long MemoryTell(void* source) { return static_cast<long>(static_cast<TOggMemFile*>(source)->position); }

size_t FileReadElements(void* destination, size_t size, size_t count, void* source) {
    TFile* file = static_cast<TOggFile*>(source)->file;
    if (size == 0 || count == 0) return 0;
    size_t wanted = size * count;
    // FileRead takes an int, so a larger request is cut to the biggest whole number of elements
    // that fits: for size 4, 2147483644 bytes.
    if (count > static_cast<size_t>(INT32_MAX) / size) wanted = static_cast<size_t>(INT32_MAX) / size * size;
    int read = FileRead(file, destination, static_cast<int>(wanted));
    if (read <= 0) return 0;
    // Only whole elements count; the bytes of a partial last one are read again next time.
    size_t partial = static_cast<size_t>(read) % size;
    // With elements of 4 bytes, a read of 10 yields 2 elements and steps back 2 bytes.
    if (partial) FileSeek(file, -static_cast<long>(partial), kSeekCurrent);
    return static_cast<size_t>(read) / size;
}

int FileSeekOrigin(void* source, ogg_int64_t offset, int whence) {
    auto* record = static_cast<TOggFile*>(source);
    if (!SpendSeek(*record)) return -1;
    int origin;
    switch (whence) {
        case SEEK_SET: origin = kSeekStart; break;
        case SEEK_CUR: origin = kSeekCurrent; break;
        case SEEK_END: origin = kSeekEnd; break;
        default: return -1;
    }
    FileSeek(record->file, static_cast<long>(offset), origin);
    return 0;
}

int FileCloseSource(void* source) {
    auto* record = static_cast<TOggFile*>(source);
    FileClose(record->file);
    record->file = nullptr;
    return 0;
}

long FileTellSource(void* source) { return FileTell(static_cast<TOggFile*>(source)->file); }

}  // namespace

ov_callbacks OggMemoryCallbacks() { return ov_callbacks{MemoryRead, MemorySeek, MemoryClose, MemoryTell}; }

ov_callbacks OggFileCallbacks() {
    return ov_callbacks{FileReadElements, FileSeekOrigin, FileCloseSource, FileTellSource};
}
