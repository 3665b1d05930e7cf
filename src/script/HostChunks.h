#pragma once
// Script source the host runs from memory in every state it sets up.

// Defines _Internal_DumpEntry, _Internal_DumpTable and DumpTable (which writes a table's
// entries, nested tables indented, through DebugOut). Run under the chunk name "DumpTable".
extern const char kDumpTableChunk[];

// Defines GetClosure(f, ...): a function of no arguments that calls f with the first six of
// the arguments. Run when a script has no GetClosure of its own.
extern const char kGetClosureChunk[];
