/*
 * Holds the tree side of the XML code: the reader feeds nodes through CreateChild, AppendText and
 * AddParsedAttribute, and callers then look up or walk what was stored. Each node owns its
 * children, so pointers handed out last only as long as their parent. Children and attributes keep
 * insertion order, and lookups scan them from the front.
 */
#include "core/XmlNode.h"

#include <cstring>

TXmlNode::~TXmlNode() = default;

TXmlNode* TXmlNode::CreateChild(TString name) { return AddChild(name.CStr()); }

void TXmlNode::AppendText(TString token, int length) {
    int available = token.Length();
    // The token can be shorter than the caller's length, because a TString ends at its first zero
    // byte.
    if (length < 0 || length > available) length = available;
    // WriteAt returns the new end: after "ab", the blank moves it from 2 to 3 and "cd" to 5. Other
    // code that changes mText must keep mTextLength in step.
    if (mTextLength > 0) mTextLength = mText.WriteAt(mTextLength, " ", 1, true);
    // Writing at the known end keeps long texts linear: no search for the terminator.
    mTextLength = mText.WriteAt(mTextLength, token.CStr(), static_cast<unsigned>(length), true);
}

void TXmlNode::AddParsedAttribute(TString name, TString value, bool quoted) {
    mAttributes.push_back(TAttribute{name, value, quoted});
}

TXmlNode* TXmlNode::FindChild(const char* name) const {
    if (!name) return nullptr;
    for (const std::unique_ptr<TXmlNode>& child : mChildren)
        if (std::strcmp(child->mName.CStr(), name) == 0) return child.get();
    return nullptr;
}

// The cursor lives in the node, so two walks over the same children disturb each other; a new walk
// needs RewindChildren first.
bool TXmlNode::NextChild(TString* name, TXmlNode** child) {
    if (mChildCursor >= mChildren.size()) return false;
    TXmlNode* next = mChildren[mChildCursor++].get();
    if (name) *name = next->mName;
    if (child) *child = next;
    return true;
}

TString TXmlNode::GetAttribute(const char* name, bool* quoted) const {
    if (name) {
        for (const TAttribute& attribute : mAttributes) {
            if (std::strcmp(attribute.name.CStr(), name) == 0) {
                if (quoted) *quoted = attribute.quoted;
                return attribute.value;
            }
        }
    }
    // Without a match *quoted is left as it was, so callers should set it beforehand.
    return TString("");
}

bool TXmlNode::NextAttribute(TString* name, TString* value) {
    if (mAttributeCursor >= mAttributes.size()) return false;
    const TAttribute& next = mAttributes[mAttributeCursor++];
    if (name) *name = next.name;
    if (value) *value = next.value;
    return true;
}

TXmlNode* TXmlNode::AddChild(const char* name) {
    mChildren.push_back(std::make_unique<TXmlNode>(name));
    // The vector may move its unique_ptrs as it grows, but the nodes stay put, so earlier pointers
    // remain valid.
    return mChildren.back().get();
}

void TXmlNode::SetAttribute(const char* name, const char* value) {
    if (!name) return;
    for (TAttribute& attribute : mAttributes) {
        if (std::strcmp(attribute.name.CStr(), name) == 0) {
            attribute.value = TString(value);
            attribute.quoted = true;
            return;
        }
    }
    mAttributes.push_back(TAttribute{TString(name), TString(value), true});
}

void TXmlNode::SetIntAttribute(const char* name, int value) { SetAttribute(name, TString::Format("%d", value).CStr()); }
