#include "ProductInfo.h"

// The version is left to the build, which numbers every program of the project alike.
TVersionInfo GameProductInfo() { return CompleteVersionInfo({TString("Tessavale"), TString(), TString()}); }
