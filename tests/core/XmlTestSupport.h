#pragma once
// A compact text form of an element tree, so expected trees fit in a table:
// name[attr=bare,attr="quoted"]{text}(child;child), the root's own text first as {text}.

#include "core/XmlNode.h"

#include <string>

namespace xmltest {

inline std::string DumpNode(TXmlNode& node, bool withName);

inline std::string DumpChildren(TXmlNode& node) {
    std::string out;
    node.RewindChildren();
    TString name;
    TXmlNode* child = nullptr;
    for (bool first = true; node.NextChild(&name, &child); first = false)
        out += (first ? "" : ";") + DumpNode(*child, true);
    return out;
}

inline std::string DumpNode(TXmlNode& node, bool withName) {
    std::string out = withName ? node.GetName().CStr() : "";
    node.RewindAttributes();
    TString name, value;
    std::string attributes;
    while (node.NextAttribute(&name, &value)) {
        bool quoted = false;
        node.GetAttribute(name.CStr(), &quoted);
        attributes += (attributes.empty() ? "" : ",") + std::string(name.CStr()) + "=";
        // The flag of the first attribute of that name; the tables hold no mixed repeats.
        attributes += quoted ? "\"" + std::string(value.CStr()) + "\"" : std::string(value.CStr());
    }
    if (!attributes.empty()) out += "[" + attributes + "]";
    if (!node.GetText().IsEmpty()) out += "{" + std::string(node.GetText().CStr()) + "}";
    std::string children = DumpChildren(node);
    if (!children.empty()) out += withName ? "(" + children + ")" : children;
    return out;
}

// The whole document read into a fresh root.
inline std::string Dump(TXmlNode& root) { return DumpNode(root, false); }

}  // namespace xmltest
