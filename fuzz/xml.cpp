// Any bytes as an XML or ZXML document: the reader must build some tree, write it out and
// read its own output back, without reading outside the input or allocating without bound.
#include "core/XmlNode.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXmlNode root;
    root.ParseString(reinterpret_cast<const char*>(data), size);
    TString written = root.ToString();
    TXmlNode again;
    again.ParseString(written.CStr());
    return 0;
}
