#pragma once
// A small element tree with a forgiving reader and a fixed, line-oriented writer. The reader
// is no conforming parser: it never fails, malformed input gives whatever elements its
// rules make of it. Text that begins with "ZXML" is zlib-compressed XML and is inflated first.
//
// The reader calls only CreateChild, EndElement, AppendText and AddParsedAttribute, so a
// derived class can build another structure from the same input.

#include "core/TString.h"

#include <cstddef>
#include <memory>
#include <vector>

class TGetChar;

class TXmlNode {
public:
    TXmlNode() = default;
    explicit TXmlNode(const char* name) : mName(name) {}
    virtual ~TXmlNode();
    TXmlNode(const TXmlNode&) = delete;
    TXmlNode& operator=(const TXmlNode&) = delete;

    virtual TXmlNode* CreateChild(TString name);
    virtual void EndElement(TString) {}
    // Appends a token to the text, a blank before it unless the text is empty.
    virtual void AppendText(TString token, int length);
    // Always appends, so a repeated attribute is held twice and GetAttribute finds the first.
    virtual void AddParsedAttribute(TString name, TString value, bool quoted);

    // The elements found become children of this node. A file that cannot be opened, or a
    // damaged ZXML block, adds nothing.
    void ParseFile(const char* name);
    // `text` up to its terminator; a ZXML block needs the form with its length.
    void ParseString(const char* text);
    void ParseString(const char* text, size_t length);
    // A whole ZXML block of `size` bytes.
    void ParseZxml(const char* block, size_t size);
    // Reads elements from any byte source.
    void Parse(TGetChar& source);

    const TString& GetName() const { return mName; }
    TString GetText() const { return mText; }

    // The first child with exactly this name, else null.
    TXmlNode* FindChild(const char* name) const;
    void RewindChildren() { mChildCursor = 0; }
    bool NextChild(TString* name, TXmlNode** child);
    int ChildCount() const { return static_cast<int>(mChildren.size()); }

    // The value of the first attribute with exactly this name, "" when none.
    TString GetAttribute(const char* name, bool* quoted = nullptr) const;
    void RewindAttributes() { mAttributeCursor = 0; }
    bool NextAttribute(TString* name, TString* value);

    TXmlNode* AddChild(const char* name);
    // Replaces the first attribute of that name, or appends one; either way it is quoted.
    void SetAttribute(const char* name, const char* value);
    void SetIntAttribute(const char* name, int value);

    // This node and its subtree as text.
    TString ToString();
    // Appends at position: the opening tag, each attribute on a line of its own, the text,
    // the children indented by 4, the closing tag. Never the self-closing form.
    void Write(TString& out, int& position, int indent) const;

private:
    struct TAttribute {
        TString name;
        TString value;
        bool quoted;
    };

    TString mText;
    int mTextLength = 0;
    int mOutputSizeHint = 4096;
    TString mName;
    std::vector<std::unique_ptr<TXmlNode>> mChildren;
    size_t mChildCursor = 0;
    std::vector<TAttribute> mAttributes;
    size_t mAttributeCursor = 0;
};
