#pragma once
// The program's version texts. The engine's defaults come from the build (the project
// version); the game names its product.

#include "core/TString.h"

struct TVersionInfo {
    TString productName;   // empty: "Tessavale Application"
    TString version;       // "major.minor.patch.build"; empty: the build's version
    TString internalName;  // the build tag
};

// The build's own texts: its version and internal name, no product name.
TVersionInfo BuildVersionInfo();
// Fills what the game left empty from the build's texts and the default product name.
TVersionInfo CompleteVersionInfo(TVersionInfo info);
