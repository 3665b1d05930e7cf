/*
 * Holds GetClosure's source; the returned closure keeps `arg` alive and reads it when called.
 */
#include "script/HostChunks.h"

const char kGetClosureChunk[] =
    "function GetClosure( f, ... ) return function() f( arg[1], arg[2], arg[3], arg[4], arg[5], arg[6] ); end; end";
