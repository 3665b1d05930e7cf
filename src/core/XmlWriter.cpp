/*
 * Turns a node tree into indented XML text by depth-first recursion. The helpers and Write share
 * one buffer and one position, which moves on to whatever WriteAt returns, so pieces land in the
 * order of the calls. ToString starts the walk at position 0, ends it with an empty write and
 * remembers the size for its next run.
 */
#include "core/XmlNode.h"
#include "core/XmlText.h"

#include <cstring>

namespace {

void Put(TString& out, int& position, const char* bytes, size_t count) {
    position = out.WriteAt(position, bytes, static_cast<unsigned>(count), false);
}

void Put(TString& out, int& position, const char* text) { Put(out, position, text, std::strlen(text)); }

void PutIndent(TString& out, int& position, int indent) {
    static const char kBlanks[] = "                                                                ";
    constexpr int kChunk = sizeof kBlanks - 1;
    // An indent wider than kChunk takes several rounds, the last writing the remainder; zero or
    // less writes nothing.
    for (; indent > 0; indent -= kChunk)
        Put(out, position, kBlanks, static_cast<size_t>(indent < kChunk ? indent : kChunk));
}

}  // namespace

void TXmlNode::Write(TString& out, int& position, int indent) const {
    PutIndent(out, position, indent);
    Put(out, position, "<");
    Put(out, position, mName.CStr());
    for (const TAttribute& attribute : mAttributes) {
        Put(out, position, "\n");
        PutIndent(out, position, indent + 4);
        Put(out, position, XmlEscape(attribute.name.CStr()).CStr());
        Put(out, position, "=");
        if (attribute.quoted) Put(out, position, "\"");
        Put(out, position, XmlEscape(attribute.value.CStr()).CStr());
        if (attribute.quoted) Put(out, position, "\"");
    }
    Put(out, position, ">\n");
    // The indent and line break written around the text end up inside the element's content. An
    // empty text adds no line.
    if (!mText.IsEmpty()) {
        PutIndent(out, position, indent);
        Put(out, position, XmlEscape(mText.CStr()).CStr());
        Put(out, position, "\n");
    }
    for (const std::unique_ptr<TXmlNode>& child : mChildren) child->Write(out, position, indent + 4);
    PutIndent(out, position, indent);
    Put(out, position, "</");
    Put(out, position, XmlEscape(mName.CStr()).CStr());
    Put(out, position, ">\n");
}

TString TXmlNode::ToString() {
    TString out;
    out.Reserve(mOutputSizeHint);
    int position = 0;
    Write(out, position, 0);
    position = out.WriteAt(position, "", 0, true);
    // Only ever raises the hint, so a later call reserves room for the largest output so far: a
    // final position of 500 makes it at least 501.
    if (position >= mOutputSizeHint) mOutputSizeHint = position + 1;
    return out;
}
