// Animation descriptions in XML:
//   <sequence name source>
//     <img name mask w h regx regy xform="t0 t1 t2 t3"/>
//     <framelist><frame name x y w h regx regy xform="t0 .. t5"><anchor name x y/></frame>...</framelist>
//     <script luascript="..."/> or <script>text</script>
//   </sequence>
// A frame without "regx" keeps the previous frame's registration point, one without "xform"
// the previous frame's transform.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/XmlNode.h"
#include "graphics/TAnimationData.h"

namespace {

// The C library's integer reading, kept inside int (0 for text without a number).
int IntValue(const TString& text) {
    long value = std::strtol(text.CStr(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int IntAttribute(const TXmlNode* node, const char* name) { return IntValue(node->GetAttribute(name)); }

// Up to `count` numbers separated by blanks; each is read from the blank after the start of the
// previous one, so a doubled blank repeats a value. An empty text leaves `values` alone.
void ReadNumbers(const TString& text, float* values, int count) {
    const char* p = text.CStr();
    if (*p == 0) return;
    for (int i = 0; i < count; ++i) {
        values[i] = static_cast<float>(std::strtod(p, nullptr));
        const char* blank = std::strchr(p + 1, ' ');
        if (!blank) return;
        p = blank;
    }
}

}  // namespace

bool TAnimationData::LoadXml(const char* file) {
    TXmlNode root;
    root.ParseFile(file);
    const TXmlNode* sequence = root.FindChild("sequence");
    if (!sequence) return false;
    mSequenceName = sequence->GetAttribute("name");
    mSource = sequence->GetAttribute("source");

    bool ok = true;
    if (const TXmlNode* img = sequence->FindChild("img")) {
        if (!img->GetAttribute("regx").IsEmpty()) {
            mRegX = IntAttribute(img, "regx");
            mRegY = IntAttribute(img, "regy");
        }
        ReadNumbers(img->GetAttribute("xform"), mImageXform, 4);
        mImageWidth = IntAttribute(img, "w");
        mImageHeight = IntAttribute(img, "h");
        mImageName = img->GetAttribute("name");
        mMaskName = img->GetAttribute("mask");
    } else {
        ok = false;  // the rest is still read
    }

    TXmlNode* framelist = sequence->FindChild("framelist");
    mFrames.clear();
    if (framelist) {
        TString name;
        TXmlNode* child = nullptr;
        framelist->RewindChildren();
        while (framelist->NextChild(&name, &child)) {
            if (name != TString("frame")) continue;
            TAnimationFrame frame;
            if (!mFrames.empty()) {
                const TAnimationFrame& previous = mFrames.back();
                frame.mRegX = previous.mRegX;
                frame.mRegY = previous.mRegY;
                std::memcpy(frame.mTransform, previous.mTransform, sizeof frame.mTransform);
            }
            frame.mX = IntAttribute(child, "x");
            frame.mY = IntAttribute(child, "y");
            frame.mW = IntAttribute(child, "w");
            frame.mH = IntAttribute(child, "h");
            frame.mName = child->GetAttribute("name");
            if (!child->GetAttribute("regx").IsEmpty()) {
                frame.mRegX = IntAttribute(child, "regx");
                frame.mRegY = IntAttribute(child, "regy");
            }
            ReadNumbers(child->GetAttribute("xform"), frame.mTransform, 6);
            GrowMaxFrame(frame);

            TString anchorName;
            TXmlNode* anchor = nullptr;
            child->RewindChildren();
            while (child->NextChild(&anchorName, &anchor)) {
                if (anchorName != TString("anchor")) continue;
                frame.mAnchors.push_back(
                    {anchor->GetAttribute("name"), IntAttribute(anchor, "x"), IntAttribute(anchor, "y")});
            }
            mFrames.push_back(frame);
        }
    }
    if (mFrames.empty()) ok = false;

    if (const TXmlNode* script = sequence->FindChild("script")) {
        mScript = script->GetAttribute("luascript");
        if (mScript.IsEmpty()) mScript = script->GetText();
    } else {
        MakeDefaultScript();
    }
    return ok;
}
