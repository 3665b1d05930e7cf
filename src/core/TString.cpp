/*
 * Implements a copy-on-write string over a counted, zero-terminated buffer. A null handle stands
 * for empty text without an allocation, so reading code goes through CStr() or checks Length()
 * before it touches the body. FromBytes builds the results of slicing, joining and formatting.
 * Methods that edit in place call Unshare first, and those that grow the text check capacity only
 * after it, because a private copy has room for just the text and its terminator.
 */
#include "core/TString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMinCapacity = 16;
constexpr int kFormatBufferSize = 4096;

// The capacity of a body made to hold n bytes where the minimum of 16 applies.
int SizedCapacity(int n) { return n >= kMinCapacity - 1 ? n + 1 : kMinCapacity; }

// Works on single bytes, so the parts of a multibyte character are folded separately. The unsigned
// cast matters because toupper is undefined for negative char values.
int Fold(char c, unsigned flags) {
    unsigned char u = static_cast<unsigned char>(c);
    return (flags & TString::kIgnoreCase) ? std::toupper(u) : u;
}

}  // namespace

TStringRep* TString::NewRep(int capacity) {
    auto* rep = new TStringRep;
    rep->buffer = new char[capacity]();  // zeroed, so unterminated writes stay well defined
    rep->refs = 1;
    rep->capacity = capacity;
    return rep;
}

// The count is a plain int, so handles that share a body must not be copied or dropped on two
// threads at once.
void TString::ReleaseRep(TStringRep* rep) {
    if (rep && --rep->refs == 0) {
        delete[] rep->buffer;
        delete rep;
    }
}

TString TString::FromBytes(const char* bytes, int n, int capacity) {
    TString s;
    s.mRep = NewRep(capacity);
    if (bytes && n > 0) {
        // One byte is held back: NewRep zeroed the buffer, so the byte after the copy already
        // terminates the text.
        int copy = std::min(n, capacity - 1);
        const char* end = static_cast<const char*>(std::memchr(bytes, 0, copy));
        if (end) copy = static_cast<int>(end - bytes);
        std::memcpy(s.mRep->buffer, bytes, copy);
    }
    return s;
}

// Null text still gets a 16-byte body, while real text is sized exactly: "abc" takes 4 bytes here
// but 16 through the constructor that takes a length.
TString::TString(const char* text) {
    if (!text) {
        mRep = NewRep(kMinCapacity);
        return;
    }
    int n = static_cast<int>(std::strlen(text));
    mRep = NewRep(n + 1);
    std::memcpy(mRep->buffer, text, n);
}

TString::TString(const char* bytes, unsigned n) {
    *this = FromBytes(bytes, static_cast<int>(n), SizedCapacity(static_cast<int>(n)));
}

TString::TString(const TString& other) : mRep(other.mRep) {
    if (mRep) ++mRep->refs;
}

TString::~TString() { ReleaseRep(mRep); }

TString& TString::operator=(const TString& other) {
    // Comparing bodies rather than handles covers self-assignment, and makes it harmless to
    // release the old body before counting the new one.
    if (mRep != other.mRep) {
        ReleaseRep(mRep);
        mRep = other.mRep;
        if (mRep) ++mRep->refs;
    }
    return *this;
}

TString& TString::operator=(TString&& other) noexcept {
    if (this != &other) {
        ReleaseRep(mRep);
        mRep = other.mRep;
        other.mRep = nullptr;
    }
    return *this;
}

TString& TString::operator=(const char* text) { return *this = TString(text); }

int TString::Length() const { return mRep ? static_cast<int>(std::strlen(mRep->buffer)) : 0; }

char TString::CharAt(int index) const {
    return static_cast<unsigned>(index) < static_cast<unsigned>(Length()) ? mRep->buffer[index] : 0;
}

int TString::ToInt() const { return std::atoi(CStr()); }

// Bytes compare as unsigned, so 0xE9 sorts after 'z'. A null handle equals an empty body, since
// CStr() gives "" for both.
int TString::Compare(const TString& other) const {
    if (mRep == other.mRep) return 0;
    const auto* a = reinterpret_cast<const unsigned char*>(CStr());
    const auto* b = reinterpret_cast<const unsigned char*>(other.CStr());
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (*a == 0) return 0;
    }
}

int TString::FindChar(char c, unsigned flags, int start) const {
    int length = Length();
    // The unsigned comparison rejects a negative start, a start past the end and an empty string
    // at once; after it mRep cannot be null.
    if (static_cast<unsigned>(start) >= static_cast<unsigned>(length)) return -1;
    const char* text = mRep->buffer;
    int wanted = Fold(c, flags);
    if (flags & kBackwards) {
        // Backwards, start counts from the end: with length 5 and start 1 the search begins at
        // index 3.
        for (int p = length - 1 - start; p >= 0; --p)
            if (Fold(text[p], flags) == wanted) return p;
    } else {
        for (int p = start; p < length; ++p)
            if (Fold(text[p], flags) == wanted) return p;
    }
    return -1;
}

int TString::Find(const TString& what, unsigned flags, int start) const {
    int length = Length();
    if (static_cast<unsigned>(start) >= static_cast<unsigned>(length)) return -1;
    const char* text = mRep->buffer;
    const char* needle = what.CStr();
    int w = what.Length();
    auto matchesAt = [&](int p) {
        for (int i = 0; i < w; ++i)
            if (Fold(text[p + i], flags) != Fold(needle[i], flags)) return false;
        return true;
    };
    if (flags & kBackwards) {
        for (int p = length - w - start; p >= 0; --p) {
            // Reached when an empty pattern is sought backwards from start 0: p is then the
            // terminator's index and the result is -1. Forwards, an empty pattern matches at
            // start.
            if (text[p] == 0) return -1;
            if (matchesAt(p)) return p;
        }
    } else {
        for (int p = start; p <= length - w; ++p) {
            if (text[p] == 0) return -1;
            if (matchesAt(p)) return p;
        }
    }
    return -1;
}

TString TString::Substr(int start, int count) const {
    int length = Length();
    // This is one more than the bytes left. The copy is trimmed below, but the capacity follows
    // count: all of a 20-byte text gets 22 bytes, not 21.
    if (count == -1) count = length - start + 1;
    if (count < 0) count = 0;
    if (start < 0 || start >= length || count == 0) return FromBytes(nullptr, 0, SizedCapacity(count));
    return FromBytes(mRep->buffer + start, std::min(count, length - start), SizedCapacity(count));
}

TString TString::operator+(const TString& other) const {
    int la = Length();
    int lb = other.Length();
    TString s = FromBytes(CStr(), la, SizedCapacity(la + lb));
    // FromBytes copied only the left part; the capacity for la + lb leaves a zero byte after the
    // right one.
    std::memcpy(s.mRep->buffer + la, other.CStr(), lb);
    return s;
}

TString TString::operator+(char c) const {
    int la = Length();
    TString s = FromBytes(CStr(), la, SizedCapacity(la + 1));
    s.mRep->buffer[la] = c;
    return s;
}

TString TString::VFormat(const char* fmt, va_list args) {
    char buffer[kFormatBufferSize];
    int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    if (n < 0) n = 0;
    n = std::min(n, kFormatBufferSize - 1);  // a longer result is cut to the buffer
    return FromBytes(buffer, n, n + 1);
}

TString TString::Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    TString s = VFormat(fmt, args);
    va_end(args);
    return s;
}

// The new text is complete before the old body is released, so an argument may point into this
// string's own text.
void TString::Printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    *this = VFormat(fmt, args);
    va_end(args);
}

// Here n includes the terminator. A new body is made even if the old one is large enough, so
// pointers from CStr() must be fetched again, and a small n can shorten the text.
void TString::Reserve(int n) {
    int capacity = std::max(n, kMinCapacity);
    TStringRep* rep = NewRep(capacity);
    if (mRep) {
        // Copy the whole old buffer, not only the text, so bytes placed by WriteAt
        // without a terminator survive growth.
        std::memcpy(rep->buffer, mRep->buffer, std::min(capacity, mRep->capacity));
        rep->buffer[capacity - 1] = 0;
    }
    ReleaseRep(mRep);
    mRep = rep;
}

void TString::Unshare() {
    if (mRep && mRep->refs > 1) {
        int n = Length();
        TStringRep* rep = NewRep(n + 1);
        std::memcpy(rep->buffer, mRep->buffer, n);
        // The old body needs no release here: with more than one holder the count cannot reach
        // zero.
        --mRep->refs;
        mRep = rep;
    }
}

TString& TString::operator+=(const TString& other) {
    TString keep(other);  // appending a string to itself must read the old text
    Unshare();
    int la = Length();
    int lb = keep.Length();
    // Growth is to the exact size needed, unlike the doubling in WriteAt, so many small appends
    // reallocate often.
    if (!mRep || mRep->capacity < la + lb + 1) Reserve(la + lb + 1);
    std::memcpy(mRep->buffer + la, keep.CStr(), lb);
    mRep->buffer[la + lb] = 0;
    return *this;
}

// Returns the position after the written bytes, ready to pass to the next call; pos -1 appends at
// the terminator.
int TString::WriteAt(int pos, const char* bytes, unsigned count, bool terminate) {
    Unshare();
    if (pos == -1) pos = Length();
    if (pos < 0) pos = 0;
    int needed = pos + static_cast<int>(count) + 1;
    if (!mRep) {
        Reserve(needed);
    } else if (mRep->capacity < needed) {
        // Doubling keeps repeated writes cheap: from capacity 16, a need of 40 goes through 32 to
        // 64.
        int capacity = std::max(mRep->capacity, 1);
        while (capacity < needed) capacity *= 2;
        Reserve(capacity);
    }
    std::memcpy(mRep->buffer + pos, bytes, count);
    if (terminate) mRep->buffer[pos + count] = 0;
    return pos + static_cast<int>(count);
}

void TString::ToLower() {
    if (!mRep) return;
    Unshare();
    for (char* p = mRep->buffer; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

void TString::Replace(const TString& what, const TString& with, unsigned flags, int start) {
    TString keepWhat(what), keepWith(with);  // either may share this string's body
    Unshare();
    int w = keepWhat.Length();
    int r = keepWith.Length();
    if (!mRep) {
        if (w == 0) mRep = NewRep(std::max(r, kMinCapacity));
        return;
    }
    if (w == 0) return;  // an empty pattern would match forever
    int d = r - w;
    int s = start;
    for (;;) {
        int p = Find(keepWhat, flags, s);
        if (p < 0) break;
        int length = Length();
        if (d > 0 && mRep->capacity < length + d + 1) Reserve(length + d + 1);
        // Fetched after Reserve, which replaces the buffer.
        char* text = mRep->buffer;
        // The tail moves with its terminator: replacing "-" by "::" in "a-b" moves 2 bytes from
        // index 2 to 3.
        if (d != 0) std::memmove(text + p + r, text + p + w, length - (p + w) + 1);
        std::memcpy(text + p, keepWith.CStr(), r);
        // Going on behind the inserted text keeps a forward replacement of "a" by "aa" from
        // matching its own output.
        s = p + r;
        if (!(flags & kReplaceAll)) break;
    }
}

void TString::Erase(int start, int count) {
    int length = Length();
    // Checked before Unshare, so a start out of range costs no copy.
    if (start < 0 || start >= length) return;
    Unshare();
    if (count == -1 || count > length - start) count = length - start;
    if (count <= 0) return;
    char* text = mRep->buffer;
    if (start + count == length)
        text[start] = 0;
    else
        std::memmove(text + start, text + start + count, length - (start + count) + 1);
}
