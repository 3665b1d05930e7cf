// The forgiving XML reader: the input is cut into tokens, and elements are built from the
// tokens. Nothing here fails; malformed input gives whatever elements the rules make of it.

#include "core/GetChar.h"
#include "core/Log.h"
#include "core/XmlNode.h"
#include "core/XmlText.h"
#include "core/Zxml.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Deeper input is cut off; the tree is written and freed recursively.
constexpr size_t kMaxDepth = 1000;
constexpr size_t kMaxZxmlFile = kMaxZxmlInflated;

bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct TToken {
    std::string text;
    bool quoted = false;
    bool fromEntity = false;

    // A one-character token of the markup: never a quoted one or one made by an entity.
    bool Is(char c) const { return !quoted && !fromEntity && text.size() == 1 && text[0] == c; }
    bool StartsWith(char c) const { return !text.empty() && text[0] == c; }
    TString Str() const { return TString(text.data(), static_cast<unsigned>(text.size())); }
};

template <class TSource>
class TTokenizer {
public:
    explicit TTokenizer(TSource& source) : mSource(source) {}

    // False at the end of the input.
    bool Next(TToken* token) {
        token->text.clear();
        token->quoted = false;
        token->fromEntity = false;
        int c;
        do c = mSource.Get();
        while (c >= 0 && IsSpace(c));
        if (c < 0) return false;
        if (c == '<' || c == '>' || c == '=') {
            token->text.push_back(static_cast<char>(c));
            return true;
        }
        if (c == '"') {
            token->quoted = true;
            while ((c = ReadChar(&token->text)) >= 0 && c != '"') {}
            if (c == '"') token->text.pop_back();
        } else {
            Append(c, &token->text);
            for (;;) {
                c = ReadChar(&token->text);
                if (c < 0) break;
                if (IsSpace(c) || c == '<' || c == '>' || c == '=') {
                    token->text.pop_back();
                    mSource.Unget(c);
                    // "name/>" reads as the name, "/" and ">".
                    if (c == '>' && token->text.size() > 1 && token->text.back() == '/') {
                        mSource.Unget('/');
                        token->text.pop_back();
                    }
                    break;
                }
            }
        }
        if (token->text.find('&') != std::string::npos) {
            int n = XmlDecodeEntities(token->text.data(), static_cast<int>(token->text.size()), &token->fromEntity);
            token->text.resize(static_cast<size_t>(n));
        }
        return true;
    }

private:
    // Reads one character into `text`: a UTF-8 lead byte brings its followers along (a missing
    // one reads as 0xFF). Returns the first byte, -1 at the end.
    int ReadChar(std::string* text) {
        int c = mSource.Get();
        if (c >= 0) Append(c, text);
        return c;
    }

    void Append(int c, std::string* text) {
        text->push_back(static_cast<char>(c));
        int followers = c >= 240 ? 3 : c >= 224 ? 2 : c >= 192 ? 1 : 0;
        for (int i = 0; i < followers; ++i) {
            int f = mSource.Get();
            text->push_back(static_cast<char>(f < 0 ? 0xFF : f));
        }
    }

    TSource& mSource;
};

bool IsSpecial(const std::string& name) {
    return name == "?xml" || name == "!DOCTYPE" || name.compare(0, 3, "!--") == 0;
}

template <class TSource>
void ReadElements(TXmlNode* root, TSource& source) {
    TTokenizer<TSource> tokens(source);
    std::vector<TXmlNode*> open{root};
    TXmlNode discard;  // takes the elements of a CreateChild that made no node
    TToken token, name, current, next, value, remembered;
    while (tokens.Next(&token)) {
        TXmlNode* parent = open.back();
        if (!token.Is('<')) {
            parent->AppendText(token.Str(), static_cast<int>(token.text.size()));
            continue;
        }
        if (!tokens.Next(&name)) return;
        if (name.StartsWith('/')) {
            // A closing tag ends the open element whatever name it gives.
            parent->EndElement(name.Str());
            do {
                if (!tokens.Next(&current)) return;
            } while (!current.Is('>'));
            open.pop_back();
            if (open.empty()) return;
            continue;
        }
        TXmlNode* child = parent->CreateChild(name.Str());
        if (!child) child = &discard;
        remembered.text.clear();
        if (!tokens.Next(&current)) return;
        while (!current.Is('>')) {
            if (!tokens.Next(&next)) return;
            if (next.Is('=')) {
                if (!tokens.Next(&value)) return;
                child->AddParsedAttribute(current.Str(), value.Str(), value.quoted);
                if (!tokens.Next(&current)) return;
            } else {
                std::swap(remembered, current);
                std::swap(current, next);
            }
        }
        if (IsSpecial(name.text) || remembered.StartsWith('/') || remembered.StartsWith('?')) continue;
        if (open.size() >= kMaxDepth) {
            LogPrintf("XML elements nested deeper than %zu levels; the rest is not read", kMaxDepth);
            return;
        }
        open.push_back(child);
    }
}

}  // namespace

void TXmlNode::Parse(TGetChar& source) { ReadElements(this, source); }

void TXmlNode::ParseString(const char* text) {
    if (text) ParseString(text, std::strlen(text));
}

void TXmlNode::ParseString(const char* text, size_t length) {
    if (!text) return;
    if (IsZxml(text, length)) {
        ParseZxml(text, length);
        return;
    }
    TGetCharString source(text, length);
    ReadElements(this, source);
}

void TXmlNode::ParseZxml(const char* block, size_t size) {
    std::vector<char> text;
    if (!InflateZxml(block, size, &text)) return;
    TGetCharString source(text.data(), text.size());
    ReadElements(this, source);
}

void TXmlNode::ParseFile(const char* name) {
    if (!name) return;
    TGetCharFile source(name);
    if (!source.IsOpen()) return;
    char magic[4];
    if (source.File().Read(magic, 4) == 4 && IsZxml(magic, 4)) {
        if (!source.ReopenBinary()) return;
        long length = source.File().GetLength();
        if (length < 0 || static_cast<unsigned long>(length) > kMaxZxmlFile) {
            LogPrintf("ZXML file %s of %ld bytes is too large; not read", name, length);
            return;
        }
        std::vector<char> block(static_cast<size_t>(length));
        size_t got = static_cast<size_t>(source.File().Read(block.data(), static_cast<int>(length)));
        ParseZxml(block.data(), got);
        return;
    }
    source.Rewind();
    ReadElements(this, source);
}
