/*
 * Supplies the build's version texts and uses them to fill the gaps in those a game provides.
 */
#include "app/VersionInfo.h"

#ifndef TESSAVALE_VERSION_TEXT
#define TESSAVALE_VERSION_TEXT "0.0.0.0"
#endif

TVersionInfo BuildVersionInfo() { return {TString(), TString(TESSAVALE_VERSION_TEXT), TString("tessavale")}; }

TVersionInfo CompleteVersionInfo(TVersionInfo info) {
    TVersionInfo build = BuildVersionInfo();
    // Leading blanks of a product name are not part of it.
    const char* name = info.productName.CStr();
    while (*name == ' ' || *name == '\t') ++name;
    // The pointer leads into the old name, so the text is copied before the assignment replaces
    // it. A name of blanks alone becomes empty and gets the default below.
    info.productName = TString(name);
    if (info.productName.IsEmpty()) info.productName = "Tessavale Application";
    if (info.version.IsEmpty()) info.version = build.version;
    if (info.internalName.IsEmpty()) info.internalName = build.internalName;
    return info;
}
