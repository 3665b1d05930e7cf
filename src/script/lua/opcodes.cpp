#include "script/lua/opcodes.h"

namespace luai {

const OpProperties kOpProperties[kNumOpcodes] = {
#define LUAI_OPPROPS(name, mode, b, brk, crk, sa, k, t) {#name, mode, b, brk, crk, sa, k, t},
    LUAI_OPCODES(LUAI_OPPROPS)
#undef LUAI_OPPROPS
};

int opmodebyte(OpCode op) {
    const OpProperties& p = kOpProperties[op];
    return p.mode | (p.bIsReg << 2) | (p.bIsRK << 3) | (p.cIsRK << 4) | (p.setsA << 5) | (p.usesK << 6) |
           (p.isTest << 7);
}

}  // namespace luai
