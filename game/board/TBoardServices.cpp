/*
 * Empty defaults for the board's services, so that an engine adapter overrides just the operations
 * it supports.
 */
#include "board/TBoardServices.h"

std::unique_ptr<TExplosionSystem> TBoardServices::CreateExplosionSystem(ExplosionLocus*) { return nullptr; }

void TBoardServices::PlaySound(TBoardSound) {}

void TBoardServices::PauseSounds() {}

void TBoardServices::DrawBlock(int, const TVec2&) {}

void TBoardServices::DrawBanner(const TString&) {}
