/*
 * Turns a compiled stream into one line of text that can be compared with an expected string.
 * StreamText walks the entries in order and joins what RecordText gives for each. RecordText looks
 * for the function's class in a table first, then tries a member read, and at last evaluates the
 * entry on an empty stack to see what it pushes. An entry that fits none of these becomes "?".
 */
#pragma once
// Compiled streams written out as text: one record per item, "name/argument count" for the
// named functions, "push" with the constant's floats, "member offset:size" for member reads.

#include <sstream>
#include <string>
#include <utility>

#include "ParticleTestSupport.h"
#include "particles/ParticleFunctions.h"
#include "particles/ParticleStream.h"

namespace particletest {

inline std::string RecordText(const TParticleStreamEntry& entry) {
    // The class id is made from the factory, so a function missing from this table falls through
    // to the cases below.
    static const std::pair<TParticleFactory, const char*> kNamed[] = {
        {&FTimeScale::Create, "fTimeScale"},
        {&FAge::Create, "fAge"},
        {&FExpire::Create, "fExpire"},
        {&FVec::Create, "fVec"},
        {&FAdd::Create, "add"},
        {&FSub::Create, "sub"},
        {&FMul::Create, "mul"},
        {&FDiv::Create, "div"},
        {&FLt::Create, "lt"},
        {&FLe::Create, "le"},
        {&FIndex::Create, "index"},
        {&FNewIndex::Create, "newindex"},
        {&FAssign::Create, "assign"},
        {&FRange::Create, "fRange"},
        {&FPick::Create, "fPick"},
        {&FFade::Create, "fFade"},
        {&F2dRadius::Create, "f2dRadius"},
        {&F2dRotation::Create, "f2dRotation"},
    };
    std::ostringstream out;
    for (const auto& [factory, name] : kNamed)
        if (entry.mFunction->IsKindOf(MakeClassId(factory))) {
            out << name << "/" << int(entry.mArgCount);
            return out.str();
        }
    if (auto* member = dynamic_cast<const FGetParticleParam*>(entry.mFunction.get())) {
        out << "member " << member->GetOffset() << ":" << int(member->ResultSize(0, nullptr));
        return out.str();
    }
    // A constant: what it pushes.
    TParticleStack stack;
    stack.Clear();
    TParticleRef particle;
    // The argument count is tested first, so a function that needs operands is not evaluated on
    // the empty stack.
    if (entry.mArgCount != 0 || !entry.mFunction->Evaluate(&particle, &stack)) return "?";
    out << "push";
    for (int i = 0; i < stack.EntrySize(0); ++i) out << " " << stack.Entry(0)[i];
    return out.str();
}

inline std::string StreamText(const TParticleStream& stream) {
    std::string text;
    for (const TParticleStreamEntry& entry : stream) text += (text.empty() ? "" : "; ") + RecordText(entry);
    return text;
}

}  // namespace particletest
