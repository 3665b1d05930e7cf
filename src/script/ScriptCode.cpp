#include "script/ScriptCode.h"

#include <string>

#include "core/TAssetManager.h"
#include "script/ScriptFileLoader.h"
#include "script/lua/lauxlib.h"

namespace {

int AppendBytes(lua_State*, const void* bytes, size_t size, void* buffer) {
    static_cast<std::string*>(buffer)->append(static_cast<const char*>(bytes), size);
    return 0;
}

// Compiles the file in a state of its own, with no libraries, and dumps the main function.
std::shared_ptr<TScriptCode> Compile(const TString& name, const TString& searchPath, TString* errorText) {
    lua_State* state = lua_open();
    if (!state) {
        if (errorText) *errorText = "not enough memory";
        return nullptr;
    }
    // Only this state's global is set: the file is opened by its own name.
    TString setPath = TString("LUA_PATH='") + searchPath + "' ;";
    if (luaL_loadbuffer(state, setPath.CStr(), setPath.Length(), setPath.CStr()) == 0) lua_pcall(state, 0, 0, 0);
    lua_settop(state, 0);
    std::shared_ptr<TScriptCode> code;
    if (LoadScriptFile(state, name) != 0) {
        if (errorText) *errorText = lua_tostring(state, -1);
    } else {
        std::string chunk;
        if (lua_dump(state, AppendBytes, &chunk))
            code = std::make_shared<TScriptCode>(chunk.data(), static_cast<int>(chunk.size()));
        else if (errorText)
            *errorText = TString::Format("cannot compile %s", name.CStr());
    }
    lua_close(state);
    return code;
}

}  // namespace

TScriptCode::TScriptCode(const char* bytes, int length) : mLength(length > 0 ? length : 0) {
    // WriteAt keeps zero bytes; a string's own copies would stop at the first one.
    mCode.Reserve(mLength + 1);
    mCode.WriteAt(0, bytes, static_cast<unsigned>(mLength), true);
}

std::shared_ptr<TScriptCode> TScriptCode::Get(const TString& name, TString searchPath, TString* errorText) {
    if (name.IsEmpty()) return nullptr;
    TAssetManager* assets = GetAssetManager();
    if (assets) {
        if (auto cached = AssetCast<TScriptCode>(assets->FindAsset(name))) return cached;
    }
    if (searchPath.IsEmpty()) searchPath = "assets/?;../?;?";
    std::shared_ptr<TScriptCode> code = Compile(name, searchPath, errorText);
    if (assets) assets->RegisterAsset(name, code);
    return code;
}
