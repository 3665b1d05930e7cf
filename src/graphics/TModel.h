#pragma once
// Triangle meshes read from ".mesh" files, cached by file name like textures.
//
// The ".mesh" file, little-endian: "TRIS", uint16 vertex count V, uint16 triangle count T,
// V vertices of 8 int16 (x, y, z, nx, ny, nz, u, v, each thousandths), then T triangles of
// 3 uint16 vertex indices.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/TAsset.h"
#include "core/TString.h"

// The layout of the renderer's model vertices (kind 0): eight floats, 32 bytes.
struct TModelVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(TModelVertex) == 32, "model vertices are 32 bytes");

struct TMeshData {
    std::vector<TModelVertex> mVertices;
    uint16_t mVertexCount = 0;
    std::vector<uint16_t> mIndices;  // three per triangle, in file order, each below mVertexCount
    int mIndexCount = 0;
    TString mFileName;
};

// Whoever draws meshes (the renderer) takes them through this, so models need no device.
class TMeshDrawer {
public:
    virtual ~TMeshDrawer() = default;
    virtual void DrawIndexedMesh(const TModelVertex* vertices, int vertexCount, const uint16_t* indices,
                                 int indexCount) = 0;
};

class TModel : public TAsset {
public:
    static TClassId ClassId() { return MakeClassId(&TModel::ClassId); }
    bool IsKindOf(TClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
    // The mesh lives in ordinary memory: nothing to give up when the device goes.
    void Release() override {}
    // Reads the file again when a mesh was loaded.
    void Restore() override;

    // The live model of that name from the asset manager, else a freshly loaded one registered
    // under the name; empty when loading fails.
    static std::shared_ptr<TModel> Get(const TString& name);

    // Frees any previous mesh, then reads the file. False, with a log line, for a name without
    // ".mesh" (case matters), a missing file, a wrong magic, counts that run past the end of
    // the file or an index that names no vertex; the model is then left without a mesh.
    bool Load(const char* name);

    // Null until a load succeeds.
    const TMeshData* GetMesh() const { return mMesh.get(); }

    // Hands the triangles to the drawer; nothing without a mesh or triangles.
    void Draw(TMeshDrawer& drawer) const;

private:
    std::unique_ptr<TMeshData> mMesh;
};

// Lets asset maps load ".mesh" names (core/TAssetMap.h); the application calls it at start-up.
void RegisterModelLoader();
