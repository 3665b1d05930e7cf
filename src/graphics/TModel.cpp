/*
 * Turns mesh files into triangle lists in ordinary memory and hands them to a drawer. Asset maps
 * come in through the registered loader, which goes to Get; that returns a live model or has Load
 * read the whole file and ParseMesh check and decode it. A mesh is stored only once fully parsed,
 * so Draw meets either a complete mesh or none.
 */
#include "graphics/TModel.h"

#include <cstring>

#include "core/Log.h"
#include "core/TAssetManager.h"
#include "core/TAssetMap.h"
#include "graphics/ByteReader.h"
#include "core/ReadWholeFile.h"

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kVertexSize = 16;
constexpr size_t kTriangleSize = 6;

float Thousandths(TByteReader& in) { return static_cast<float>(in.I16() / 1000.0); }

// The mesh in `bytes`, or null with a log line.
std::unique_ptr<TMeshData> ParseMesh(const char* name, const std::vector<uint8_t>& bytes) {
    TByteReader in(bytes.data(), bytes.size());
    if (bytes.size() < kHeaderSize || !in.Tag("TRIS")) {
        LogPrintf("TModel::Load: %s: not a mesh file", name);
        return nullptr;
    }
    uint16_t vertexCount = in.U16();
    uint16_t triangleCount = in.U16();
    // The size_t constants widen the products: at most 65535 * 16 + 65535 * 6 = 1441770 bytes. One
    // triangle on three vertices needs 3 * 16 + 6 = 54. Extra bytes after that are ignored.
    size_t needed = vertexCount * kVertexSize + triangleCount * kTriangleSize;
    if (in.Left() < needed) {
        LogPrintf("TModel::Load: %s: %u vertices and %u triangles need %zu bytes, %zu are there", name, vertexCount,
                  triangleCount, needed, in.Left());
        return nullptr;
    }
    auto mesh = std::make_unique<TMeshData>();
    mesh->mVertexCount = vertexCount;
    mesh->mVertices.resize(vertexCount);
    for (TModelVertex& v : mesh->mVertices) {
        v.x = Thousandths(in);
        v.y = Thousandths(in);
        v.z = Thousandths(in);
        v.nx = Thousandths(in);
        v.ny = Thousandths(in);
        v.nz = Thousandths(in);
        v.u = Thousandths(in);
        v.v = Thousandths(in);
    }
    // Up to 196605, which no longer fits the file's 16-bit counts, hence the int.
    mesh->mIndexCount = 3 * triangleCount;
    mesh->mIndices.resize(static_cast<size_t>(mesh->mIndexCount));
    for (uint16_t& index : mesh->mIndices) {
        index = in.U16();
        // Drawers get the indices unchecked by Draw, so a bad one rejects the whole mesh here.
        // With no vertices even index 0 fails.
        if (index >= vertexCount) {
            LogPrintf("TModel::Load: %s: index %u names no vertex (%u vertices)", name, index, vertexCount);
            return nullptr;
        }
    }
    mesh->mFileName = name;
    return mesh;
}

}  // namespace

bool TModel::Load(const char* name) {
    mMesh.reset();
    if (!name || !std::strstr(name, ".mesh")) {
        LogPrintf("TModel::Load: %s: not a .mesh name", name ? name : "");
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(name, &bytes)) {
        LogPrintf("TModel::Load: %s: cannot read", name);
        return false;
    }
    mMesh = ParseMesh(name, bytes);
    return mMesh != nullptr;
}

void TModel::Restore() {
    if (!mMesh) return;
    // A copy, because Load frees the mesh that owns the name before it reads the file.
    TString name = mMesh->mFileName;
    Load(name.CStr());
}

std::shared_ptr<TModel> TModel::Get(const TString& name) {
    TAssetManager* manager = GetAssetManager();
    if (manager) {
        if (std::shared_ptr<TModel> live = AssetCast<TModel>(manager->FindAsset(name))) return live;
    }
    auto model = std::make_shared<TModel>();
    if (!model->Load(name.CStr())) return nullptr;
    // Registered only after a successful load, so a failed name is tried again on the next call.
    if (manager) manager->RegisterAsset(name, model);
    return model;
}

void TModel::Draw(TMeshDrawer& drawer) const {
    if (!mMesh || mMesh->mIndexCount == 0) return;
    drawer.DrawIndexedMesh(mMesh->mVertices.data(), mMesh->mVertexCount, mMesh->mIndices.data(), mMesh->mIndexCount);
}

void RegisterModelLoader() {
    SetAssetLoader(TAssetLoaderSlot::kModel, [](const TString& name) -> std::shared_ptr<TAsset> {
        // Names of other kinds reach this loader too; they are not meshes, and that is no error.
        if (name.Find(TString(".mesh")) < 0) return nullptr;
        return TModel::Get(name);
    });
}
