#pragma once
// Script code the host runs from memory in the states it sets up.

#include <cstddef>

// Defines _Internal_DumpEntry, _Internal_DumpTable and DumpTable (which writes a table's
// entries, nested tables indented, through DebugOut): scripts/DumpTable.lua, compiled at build
// time under the chunk name "DumpTable", which its error messages carry.
extern const unsigned char kDumpTableChunk[];
extern const std::size_t kDumpTableChunkSize;

// Defines GetClosure(f, ...): a function of no arguments that calls f with the first six of
// the arguments. Run when a script has no GetClosure of its own.
extern const char kGetClosureChunk[];
