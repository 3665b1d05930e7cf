// The built assets folder as the program sees it, through the file layer: every picture and
// sound loads and has the size, format and length the manifest (assets/README.md) gives, the
// block animations match their sheets, the sounds are clean and the music loops without a
// step, and every file name the game, its animation files and its scripts use resolves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AssetFiles.h"
#include "board/ExplosionLocus.h"
#include "board/TParticleExplosion.h"
#include "core/FakeAppTime.h"
#include "core/File.h"
#include "core/ReadWholeFile.h"
#include "core/FileMap.h"
#include "core/XmlNode.h"
#include "graphics/PngReader.h"
#include "graphics/TAnimationData.h"
#include "particles/TLuaParticleSystem.h"
#include "script/lua/lauxlib.h"
#include "script/lua/lua.h"
#include "script/lua/lualib.h"
#include "support/TempLog.h"
#include "text/TMiniVecFont.h"

namespace fs = std::filesystem;

namespace {

class AssetFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sPrevious = fs::current_path();
        // The file layer scans "assets" below the current folder, as the program does.
        fs::current_path(fs::path(TEST_ASSETS_DIR).parent_path());
        FileMapClear();
        FileMapInit();
    }
    static void TearDownTestSuite() {
        FileMapClear();
        fs::current_path(sPrevious);
    }

    TempLog log;
    static fs::path sPrevious;
};

fs::path AssetFiles::sPrevious;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What assets/README.md says of each file: "W x H" for pictures, "mono, S s" or
// "stereo, S s" for sounds.
struct TManifestEntry {
    std::string size;
};

std::map<std::string, TManifestEntry> Manifest() {
    std::map<std::string, TManifestEntry> entries;
    std::istringstream in(ReadText(TEST_MANIFEST));
    const std::regex row(R"(^\| `([^`]+)` \| ([^|]*?) *\|)");
    std::smatch match;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, match, row)) entries[match[1]] = {match[2]};
    }
    return entries;
}

std::vector<std::string> BuiltFiles(const std::string& extension = "") {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(TEST_ASSETS_DIR)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = fs::relative(entry.path(), TEST_ASSETS_DIR).generic_string();
        if (extension.empty() || EndsWith(name, extension)) files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(AssetFiles, TheManifestListsEveryBuiltFileAndNothingElse) {
    std::set<std::string> listed, built;
    for (const auto& [name, entry] : Manifest()) listed.insert(name);
    for (const std::string& name : BuiltFiles()) built.insert(name);
    std::vector<std::string> unlisted, missing;
    std::set_difference(built.begin(), built.end(), listed.begin(), listed.end(), std::back_inserter(unlisted));
    std::set_difference(listed.begin(), listed.end(), built.begin(), built.end(), std::back_inserter(missing));
    EXPECT_TRUE(unlisted.empty()) << "built but not in assets/README.md: " << ::testing::PrintToString(unlisted);
    EXPECT_TRUE(missing.empty()) << "in assets/README.md but not built: " << ::testing::PrintToString(missing);
}

TEST_F(AssetFiles, PicturesLoadAtTheSizeTheManifestGives) {
    const auto manifest = Manifest();
    for (const std::string& name : BuiltFiles(".png")) {
        SCOPED_TRACE(name);
        TSquareImage image;
        ASSERT_TRUE(LoadPngImage(name.c_str(), image, nullptr));
        // Larger surfaces load only when a name asks for them ("?slow").
        EXPECT_LE(std::max(image.Width(), image.Height()), 1024);
        const auto entry = manifest.find(name);
        ASSERT_NE(entry, manifest.end());
        EXPECT_EQ(entry->second.size, std::to_string(image.Width()) + " x " + std::to_string(image.Height()));
        if (name.rfind("pics/screens/", 0) == 0) {
            EXPECT_EQ(image.Width(), 800);
            EXPECT_EQ(image.Height(), 600);
        }
    }
}

// The looks of one widget are layers of one button: they must all have one size, or the
// button would change its size, and its mask would not line up, from one state to the next.
TEST_F(AssetFiles, TheLooksOfAWidgetShareOneSize) {
    const std::regex look(R"(^(pics/ui/(?:button_\w+?|arrow|check|radio|row|slider_knob))(?:_\w+)?\.png$)");
    std::map<std::string, std::set<std::pair<int, int>>> sizes;
    for (const std::string& name : BuiltFiles(".png")) {
        std::smatch match;
        if (!std::regex_match(name, match, look)) continue;
        TSquareImage image;
        ASSERT_TRUE(LoadPngImage(name.c_str(), image, nullptr)) << name;
        sizes[match[1]].insert({image.Width(), image.Height()});
    }
    EXPECT_GE(sizes.size(), 8u);
    for (const auto& [widget, found] : sizes) EXPECT_EQ(found.size(), 1u) << widget;
}

// Every pixel of the picture, as red, green, blue, alpha.
std::vector<std::array<uint8_t, 4>> Pixels(const std::string& name, int& width, int& height) {
    TSquareImage image;
    EXPECT_TRUE(LoadPngImage(name.c_str(), image, nullptr)) << name;
    width = image.Width();
    height = image.Height();
    std::vector<std::array<uint8_t, 4>> pixels;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = image.Row(y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + x * 4;
            pixels.push_back({p[2], p[1], p[0], p[3]});
        }
    }
    return pixels;
}

TEST_F(AssetFiles, TheCursorIsDrawnOrWhiteWithItsTipOnTheHotspot) {
    int width = 0, height = 0;
    const auto pixels = Pixels("cursor/cursor.png", width, height);
    ASSERT_EQ(width, 32);
    ASSERT_EQ(height, 32);
    for (const auto& p : pixels) {
        const bool key = p == std::array<uint8_t, 4>{255, 255, 255, 0};
        const bool drawn = p[3] == 255 && !(p[0] == 255 && p[1] == 255 && p[2] == 255);
        ASSERT_TRUE(key || drawn);
    }
    EXPECT_EQ(pixels[1 * 32 + 1][3], 255);  // the hotspot (1, 1) is on the arrow
    EXPECT_EQ(pixels[31 * 32 + 31][3], 0);  // the far corner is clear
}

TEST_F(AssetFiles, MasksAreBlackOrWhite) {
    for (const std::string& name : BuiltFiles("_mask.png")) {
        SCOPED_TRACE(name);
        int width = 0, height = 0;
        const auto pixels = Pixels(name, width, height);
        size_t inside = 0;
        for (const auto& p : pixels) {
            ASSERT_TRUE(p[3] == 255 && p[0] == p[1] && p[1] == p[2] && (p[0] == 0 || p[0] == 255));
            inside += p[0] == 255;
        }
        // Mostly inside, with the rounded corners outside.
        EXPECT_GT(inside, pixels.size() / 2);
        EXPECT_LT(inside, pixels.size());
    }
}

TEST_F(AssetFiles, BlockAnimationsMatchTheirSheets) {
    int frameCount = -1;
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        const std::string name = "blocks/" + std::to_string(kind) + ".xml";
        TAnimationData data(TString(name.c_str()));
        ASSERT_TRUE(data.Load(TString(), TString()));
        EXPECT_EQ(std::string(data.mImageName.CStr()), std::to_string(kind) + ".png");
        int width = 0, height = 0;
        const auto pixels = Pixels(std::string(data.mFolder.CStr()) + data.mImageName.CStr(), width, height);
        EXPECT_EQ(data.mImageWidth, width);
        EXPECT_EQ(data.mImageHeight, height);
        if (frameCount < 0) frameCount = data.GetFrameCount();
        EXPECT_EQ(data.GetFrameCount(), frameCount);
        std::vector<bool> inFrame(pixels.size(), false);
        for (const TAnimationFrame& frame : data.mFrames) {
            SCOPED_TRACE(frame.mName.CStr());
            // One board cell, drawn with its top-left corner on the block's position.
            EXPECT_EQ(frame.mW, 82);
            EXPECT_EQ(frame.mH, 45);
            EXPECT_EQ(frame.mRegX, 41);
            EXPECT_EQ(frame.mRegY, 22);
            ASSERT_LE(frame.mX + frame.mW, width);
            ASSERT_LE(frame.mY + frame.mH, height);
            int drawn = 0;
            for (int y = frame.mY; y < frame.mY + frame.mH; ++y) {
                for (int x = frame.mX; x < frame.mX + frame.mW; ++x) {
                    inFrame[static_cast<size_t>(y * width + x)] = true;
                    drawn += pixels[static_cast<size_t>(y * width + x)][3] > 16;
                }
            }
            EXPECT_GT(drawn, 0);  // fading frames are faint, but never empty
        }
        // Nothing is drawn between the frames, so filtering never pulls a neighbour in.
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (!inFrame[i]) {
                ASSERT_EQ(pixels[i][3], 0) << "pixel " << i % width << ", " << i / width;
            }
        }
        // The script's frame lists name frames that exist (they count from 1).
        const std::string script = data.mScript.CStr();
        EXPECT_NE(script.find("function DoAnim()"), std::string::npos);
        const std::regex list(R"(frames\s*\{([^}]*)\})");
        for (std::sregex_iterator it(script.begin(), script.end(), list), end; it != end; ++it) {
            std::istringstream numbers(std::regex_replace((*it)[1].str(), std::regex(","), " "));
            for (int number; numbers >> number;) {
                EXPECT_GE(number, 1);
                EXPECT_LE(number, data.GetFrameCount());
            }
        }
    }
}

// Every script the program runs from the assets compiles: the particle scripts and the
// screen scripts as files, the animation scripts from their animation files.
TEST_F(AssetFiles, ScriptsCompile) {
    std::vector<std::pair<std::string, std::string>> scripts;
    for (const std::string& name : BuiltFiles(".lua"))
        scripts.emplace_back(name, ReadText(fs::path(TEST_ASSETS_DIR) / name));
    for (int kind = 0; kind < 6; ++kind) {
        TAnimationData data(TString(("blocks/" + std::to_string(kind) + ".xml").c_str()));
        ASSERT_TRUE(data.Load(TString(), TString()));
        scripts.emplace_back("blocks/" + std::to_string(kind) + ".xml", data.mScript.CStr());
    }
    EXPECT_FALSE(scripts.empty());
    for (const auto& [name, source] : scripts) {
        lua_State* L = lua_open();
        const int status = luaL_loadbuffer(L, source.data(), source.size(), name.c_str());
        EXPECT_EQ(status, 0) << name << ": " << (status ? lua_tostring(L, -1) : "");
        lua_close(L);
    }
}

// Runs `source` in the state; the error text, "" when it ran.
std::string RunLua(lua_State* L, const std::string& source, const std::string& name) {
    if (luaL_loadbuffer(L, source.data(), source.size(), name.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        const std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        lua_pop(L, 1);
        return error;
    }
    return "";
}

// The particle scripts run over a stand-in of the particle library (data/), which stops at a
// name the library lacks, at a missing value and at a member allocated after the pool.
TEST_F(AssetFiles, ParticleScriptsKeepToTheParticleLibrary) {
    const std::string stub = ReadText(fs::path(TEST_DATA_DIR) / "particle_library_stub.lua");
    const std::vector<std::string> scripts = BuiltFiles(".lua");
    EXPECT_FALSE(scripts.empty());
    for (const std::string& name : scripts) {
        if (name.rfind("gamepiece/", 0) != 0) continue;
        SCOPED_TRACE(name);
        lua_State* L = lua_open();
        luaopen_base(L);
        luaopen_table(L);
        luaopen_string(L);
        luaopen_math(L);
        ASSERT_EQ(RunLua(L, stub, "particle library stand-in"), "");
        EXPECT_EQ(RunLua(L, ReadText(fs::path(TEST_ASSETS_DIR) / name), name), "");
        for (int step = 0; step < 3; ++step) EXPECT_EQ(RunLua(L, "Update(0.016)", "a step"), "");
        lua_close(L);
    }
}

// The board's explosion as the game makes it: the spark script in a real particle system,
// following its locus.
TEST_F(AssetFiles, TheExplosionScriptShedsSparksAroundItsLocus) {
    FakeAppTime time;
    ExplosionLocus locus;
    locus.mLocus = TVec2(100, 200);
    TParticleExplosion explosion(&locus);
    for (int step = 0; step < 40; ++step) explosion.Update(16);
    const TLuaParticleSystem* system = explosion.GetSystem();
    ASSERT_TRUE(system);
    const TParticleCollection& pool = system->GetCollection();
    EXPECT_GT(pool.GetLiveCount(), 10);
    EXPECT_LE(pool.GetLiveCount(), pool.GetCapacity());
    // Position (floats 0-1), scale (4) and colour (5-8) are the renderer's members.
    auto expectNear = [&](const TVec2& centre) {
        for (int i = pool.FirstLive(); i != TParticleCollection::kNone; i = pool.NextLive(i)) {
            const float* p = pool.Record(i);
            // At most 80 px/s for 0.85 s, plus what 90 px/s² of gravity adds.
            EXPECT_LT(std::hypot(p[0] - centre.x, p[1] - centre.y), 110.0f);
            EXPECT_GT(p[4], 0.3f);
            EXPECT_GE(p[8], 0.0f);
            EXPECT_LE(p[8], 1.0f);
        }
    };
    expectNear(locus.mLocus);
    // Once the locus has moved and the old sparks are gone, the new ones are round it.
    locus.mLocus = TVec2(400, 100);
    for (int step = 0; step < 60; ++step) explosion.Update(16);
    EXPECT_GT(pool.GetLiveCount(), 10);
    expectNear(locus.mLocus);
    EXPECT_EQ(log.Text().find("rror"), std::string::npos) << log.Text();
}

TEST_F(AssetFiles, SoundsDecodeCleanlyAtTheLengthTheManifestGives) {
    const auto manifest = Manifest();
    std::vector<std::pair<std::string, double>> effectLoudness, musicLoudness;
    for (const std::string& name : BuiltFiles(".ogg")) {
        SCOPED_TRACE(name);
        const TDecodedSound sound = DecodeSound(name);
        ASSERT_TRUE(sound.ok);
        const bool music = name.rfind("audio/music/", 0) == 0;
        EXPECT_EQ(sound.rate, 44100);
        EXPECT_EQ(sound.channels, music ? 2 : 1);
        const double seconds = static_cast<double>(sound.Frames()) / sound.rate;
        if (music) {
            EXPECT_GE(seconds, 60.0);
            EXPECT_LE(seconds, 120.0);
        } else {
            EXPECT_LT(seconds, 1.0);
        }
        const auto entry = manifest.find(name);
        ASSERT_NE(entry, manifest.end());
        std::istringstream size(entry->second.size);
        std::string layout;
        double listed = 0;
        size >> layout >> listed;
        EXPECT_EQ(layout, music ? "stereo," : "mono,");
        EXPECT_NEAR(seconds, listed, music ? 0.05 : 0.005);
        // Below full scale, so nothing was clipped.
        EXPECT_LT(sound.Peak(), 0.95);
        if (music) {
            musicLoudness.emplace_back(name, sound.Loudness(sound.Frames()));
            for (int c = 0; c < sound.channels; ++c) {
                SCOPED_TRACE(c);
                EXPECT_LE(sound.SeamStep(c), sound.LargestStepNearEnds(c, sound.rate / 10));
            }
        } else {
            effectLoudness.emplace_back(name, sound.Loudness(static_cast<size_t>(sound.rate * 0.4)));
            // No click at either end.
            EXPECT_LT(std::fabs(sound.At(0, 0)), 0.01);
            EXPECT_LT(std::fabs(sound.At(sound.Frames() - 1, 0)), 0.01);
        }
    }
    // Each kind is as loud as the others: effects by their loudest 400 ms, music as a whole.
    for (const auto* group : {&effectLoudness, &musicLoudness}) {
        ASSERT_FALSE(group->empty());
        for (const auto& [name, loudness] : *group) EXPECT_NEAR(loudness, group->front().second, 1.0) << name;
    }
}

// Names resolve the way their loaders find files: pictures may leave out ".png" or ".jpg",
// animations ".xml" or ".anm", and a "?..." suffix (texture options, a sound's group) is no
// part of the file name.
std::string Resolved(std::string name, const std::vector<const char*>& extensions) {
    const size_t query = name.find('?');
    if (query != std::string::npos) name.erase(query);
    if (FileExists(TString(name.c_str()))) return name;
    for (const char* extension : extensions) {
        if (FileExists(TString((name + extension).c_str()))) return name + extension;
    }
    return "";
}

// Loads the file as what its name says it is; false with the reason in `why`.
bool LoadsAsItsKind(const std::string& name, std::string& why) {
    if (EndsWith(name, ".png")) {
        TSquareImage image;
        why = "the picture does not load";
        return LoadPngImage(name.c_str(), image, nullptr);
    }
    if (EndsWith(name, ".ogg")) {
        why = "the sound does not decode";
        return DecodeSound(name).ok;
    }
    if (EndsWith(name, ".xml")) {
        TXmlNode root;
        root.ParseFile(name.c_str());
        why = "the XML holds no element";
        return root.ChildCount() > 0;
    }
    if (name.rfind("fonts/", 0) == 0) {
        std::vector<unsigned char> bytes;
        TMiniVecFont font;
        why = "the font does not load";
        return ReadWholeFile(name.c_str(), &bytes) && font.Load(bytes.data(), bytes.size()) && font.GetGlyphCount() > 0;
    }
    return true;
}

// Quoted names in a script or description that look like files of the program.
std::vector<std::string> NamedFiles(const std::string& text) {
    static const std::regex quoted(R"re(["']([A-Za-z0-9_./?=-]+\.(png|jpg|ogg|xml|anm|lua|mvec)(\?[^"']*)?)["'])re");
    std::vector<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) names.push_back((*it)[1]);
    return names;
}

TEST_F(AssetFiles, EveryNameTheGameAndItsFilesUseResolvesAndLoads) {
    // Read by fixed name by the game's code, the engine and the screens.
    std::vector<std::pair<std::string, std::string>> names = {
        {"game", "blocks/0.xml"},
        {"game", "blocks/1.xml"},
        {"game", "blocks/2.xml"},
        {"game", "blocks/3.xml"},
        {"game", "blocks/4.xml"},
        {"game", "blocks/5.xml"},
        {"game", "gamepiece/spinshine.lua"},
        {"game", "audio/sfx/swapstacks.ogg"},
        {"game", "audio/sfx/sfx_typing_01.ogg?group=1000"},
        {"game", "audio/sfx/sfx_typing_02.ogg?group=1000"},
        {"game", "audio/sfx/sfx_typing_03.ogg?group=1000"},
        {"game", "audio/sfx/sfx_typing_04.ogg?group=1000"},
        {"game", "audio/music/music1.ogg"},
        {"game", "audio/music/music2.ogg"},
        {"game", "audio/music/music3.ogg"},
        {"game", "audio/music/mainmenu.ogg"},
        {"game", "fonts/arial"},
        {"game", "cursor/cursor"},
        {"game", "xsell/xsell.xml"},
        {"screens", "audio/sfx/button_press.ogg"},
        {"screens", "audio/sfx/button_rollover.ogg"},
    };
    // And every name inside the scripts and description files that are there.
    for (const std::string& file : BuiltFiles()) {
        if (!EndsWith(file, ".lua") && !EndsWith(file, ".xml")) continue;
        for (const std::string& name : NamedFiles(ReadText(fs::path(TEST_ASSETS_DIR) / file)))
            names.emplace_back(file, name);
        if (file.rfind("blocks/", 0) == 0) {
            TXmlNode root;
            root.ParseFile(file.c_str());
            const TXmlNode* sequence = root.FindChild("sequence");
            const TXmlNode* img = sequence ? sequence->FindChild("img") : nullptr;
            ASSERT_TRUE(img) << file;
            names.emplace_back(file, img->GetAttribute("name").CStr());
        }
    }
    for (const auto& [user, name] : names) {
        SCOPED_TRACE(user + " names " + name);
        // A name in a file may also be meant inside that file's own folder (an animation's
        // sheet, a particle script's texture).
        const std::string folder = user.find('/') == std::string::npos ? "" : user.substr(0, user.rfind('/') + 1);
        std::string found = Resolved(name, {".png", ".jpg", ".xml", ".anm"});
        if (found.empty() && !folder.empty()) found = Resolved(folder + name, {".png", ".jpg", ".xml", ".anm"});
        ASSERT_FALSE(found.empty()) << "resolves to no file";
        std::string why;
        EXPECT_TRUE(LoadsAsItsKind(found, why)) << found << ": " << why;
    }
}

}  // namespace
