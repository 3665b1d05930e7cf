// A bare interpreter for the dialect tests: the core and a handful of helpers written here,
// so the language can be checked without the standard libraries.
#ifndef TESSAVALE_TESTS_SCRIPT_DIALECT_HARNESS_H
#define TESSAVALE_TESTS_SCRIPT_DIALECT_HARNESS_H

#include <string>

#include "script/lua/lua.h"

// How a chunk reaches the interpreter.
enum class TChunkForm {
    kSource,      // 8-bit text
    kWideSource,  // the same text as UTF-16 little-endian with a byte-order mark
    kBinary,      // compiled, dumped, and loaded back
};

class TDialectHarness {
public:
    TDialectHarness();
    ~TDialectHarness();
    TDialectHarness(const TDialectHarness&) = delete;
    TDialectHarness& operator=(const TDialectHarness&) = delete;

    lua_State* State() const { return mState; }
    // Runs the chunk and describes what it returned ("a\tb"), or "error: <message>".
    std::string Run(const std::string& source, TChunkForm form = TChunkForm::kSource);
    // Loads raw bytes as a chunk (source or binary); returns the status, leaving the function
    // or the message on the stack.
    int Load(const std::string& bytes);
    // The function on the top as a binary chunk.
    std::string Dump();
    // The value at the index as text: wide strings as L"..." with \uXXXX for units outside
    // printable ASCII.
    std::string Show(int idx);

    // Each byte becomes one little-endian unit; the mark is put in front when asked.
    static std::string Widen(const std::string& text, bool mark = true);

private:
    lua_State* mState;
};

#endif
