#include "board/ExplosionLocus.h"

std::shared_ptr<ExplosionLocus> ExplosionLocus::Create() { return std::make_shared<ExplosionLocus>(); }

TClassId ExplosionLocus::ClassId() { return MakeClassId(&ExplosionLocus::Create); }

bool ExplosionLocus::IsKindOf(TClassId id) const { return id == ClassId(); }

uint8_t ExplosionLocus::ResultSize(uint8_t, const uint8_t*) const { return 2; }
