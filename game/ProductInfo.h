#pragma once
// The program's product name and version: what a version resource holds for the program.
// The application turns them into the settings "gamename" and "version", which the hiscore
// client names to its server; a settings.xml child of the same name, read afterwards,
// overrides them (a portal edition may).

#include "app/VersionInfo.h"

TVersionInfo GameProductInfo();
