#pragma once
// The engine's one string type: a single pointer to a shared, reference-counted body.
// Copies share the body; a holder that changes the text first takes a private copy.
// The body keeps no length: the text ends at its first zero byte.

#include <cstdarg>

struct TStringRep {
    char* buffer;  // text and its terminator
    int refs;      // holders of this body
    int capacity;  // bytes in buffer, terminator included
};

class TString {
public:
    // Flags of FindChar, Find and Replace.
    static constexpr unsigned kIgnoreCase = 1;
    static constexpr unsigned kReplaceAll = 2;
    static constexpr unsigned kBackwards = 4;

    TString() = default;
    TString(const char* text);
    TString(const char* bytes, unsigned n);
    TString(const TString& other);
    TString(TString&& other) noexcept : mRep(other.mRep) { other.mRep = nullptr; }
    ~TString();

    TString& operator=(const TString& other);
    TString& operator=(TString&& other) noexcept;
    TString& operator=(const char* text);

    int Length() const;
    const char* CStr() const { return mRep ? mRep->buffer : ""; }
    char CharAt(int index) const;
    int ToInt() const;
    int Compare(const TString& other) const;
    bool operator==(const TString& other) const { return Compare(other) == 0; }
    bool operator!=(const TString& other) const { return Compare(other) != 0; }
    bool operator<(const TString& other) const { return Compare(other) < 0; }
    bool IsEmpty() const { return CStr()[0] == 0; }

    int FindChar(char c, unsigned flags = 0, int start = 0) const;
    int Find(const TString& what, unsigned flags = 0, int start = 0) const;
    TString Substr(int start, int count = -1) const;

    TString operator+(const TString& other) const;
    TString operator+(char c) const;

    static TString Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static TString VFormat(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));
    void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    void Reserve(int n);
    TString& operator+=(const TString& other);
    int WriteAt(int pos, const char* bytes, unsigned count, bool terminate);
    void ToLower();
    void Replace(const TString& what, const TString& with, unsigned flags = 0, int start = 0);
    void Erase(int start, int count = -1);

    // The body's capacity, or 0 for a null handle; the sizing rules are part of the contract.
    int Capacity() const { return mRep ? mRep->capacity : 0; }
    // True when both handles hold the same body (copies share until one changes).
    bool SharesBodyWith(const TString& other) const { return mRep && mRep == other.mRep; }

private:
    static TStringRep* NewRep(int capacity);
    static void ReleaseRep(TStringRep* rep);
    // A new string of `capacity` bytes holding up to `n` bytes of `bytes`.
    static TString FromBytes(const char* bytes, int n, int capacity);
    // Gives this handle a body it alone holds, so it may change the text in place.
    void Unshare();

    TStringRep* mRep = nullptr;
};
