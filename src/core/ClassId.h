#pragma once
// Class ids for the engine's kind tests: the address of a static function of the class, so
// every class has one that no other class shares, with no registry to keep.

using TClassId = const void*;

// The id of the class whose static id function is `fn`.
template <class Fn>
TClassId MakeClassId(Fn* fn) {
    return reinterpret_cast<TClassId>(fn);
}
