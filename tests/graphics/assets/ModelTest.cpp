/*
 * Builds mesh files byte by byte in memory and checks what TModel makes of them: the decoded
 * vertices and indices, the log line and null mesh after a refusal, and the calls a drawer
 * receives. MeshBytes writes the header and data a test asks for, even when they disagree; the
 * fixture's file store then serves them by name to Load, Get, Restore or an asset map. An asset
 * manager is set before each test body and taken away after it.
 */
#include "graphics/TModel.h"

#include <gtest/gtest.h>

#include "support/TempLog.h"
#include "AssetTestSupport.h"
#include "core/TAssetManager.h"
#include "core/TAssetMap.h"

using namespace assettest;

namespace {

// Stores a number as 16 bits, low byte first. Negative numbers keep their two's complement bits,
// so -500 is written as 0C FE, and 65535 as FF FF.
void PutU16(std::string* out, int v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>((v >> 8) & 0xFF));
}

// A ".mesh" file; the counts written may differ from what follows.
std::string MeshBytes(int vertexCount, int triangleCount, const std::vector<std::vector<int>>& vertices,
                      const std::vector<int>& indices, const char* magic = "TRIS") {
    // Exactly four characters are taken, so a magic string must have at least four, and its
    // terminating zero never reaches the file. With the two counts the header is 8 bytes long.
    std::string out(magic, 4);
    PutU16(&out, vertexCount);
    PutU16(&out, triangleCount);
    for (const auto& v : vertices)
        for (int value : v) PutU16(&out, value);
    for (int index : indices) PutU16(&out, index);
    return out;
}

// Three vertices of eight values, 16 bytes each in the file: position first, the normal's z sixth,
// then u and v. The second vertex holds both ends of the signed 16-bit range.
const std::vector<std::vector<int>> kTriangle = {
    {1000, -500, 0, 0, 0, 1000, 500, 1000}, {-32768, 32767, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}};

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { SetAssetManager(&manager); }
    // The manager is a member and dies with the fixture, so the global pointer is cleared first.
    // Emptying the loader slot keeps a loader registered by one test from reaching the next.
    void TearDown() override {
        SetAssetManager(nullptr);
        SetAssetLoader(TAssetLoaderSlot::kModel, nullptr);
    }
    TempLog log;
    TMemoryFiles files;
    TAssetManager manager;
};

TEST_F(ModelTest, ReadsVerticesInThousandthsAndTrianglesInFileOrder) {
    // The second triangle is the first one backwards, so a reader that sorted or merged indices
    // would be caught.
    files.Add("tri.mesh", MeshBytes(3, 2, kTriangle, {0, 1, 2, 2, 1, 0}));
    TModel model;
    ASSERT_TRUE(model.Load("tri.mesh"));
    const TMeshData* mesh = model.GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->mVertexCount, 3);
    const TModelVertex& v = mesh->mVertices[0];
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.y, -0.5f);
    EXPECT_FLOAT_EQ(v.z, 0);
    EXPECT_FLOAT_EQ(v.nz, 1);
    EXPECT_FLOAT_EQ(v.u, 0.5f);
    EXPECT_FLOAT_EQ(v.v, 1);
    EXPECT_FLOAT_EQ(mesh->mVertices[1].x, -32.768f);
    EXPECT_FLOAT_EQ(mesh->mVertices[1].y, 32.767f);
    EXPECT_EQ(mesh->mIndexCount, 6);
    EXPECT_EQ(mesh->mIndices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(std::string(mesh->mFileName.CStr()), "tri.mesh");
}

TEST_F(ModelTest, AnEmptyMeshLoads) {
    files.Add("empty.mesh", MeshBytes(0, 0, {}, {}));
    TModel model;
    ASSERT_TRUE(model.Load("empty.mesh"));
    EXPECT_EQ(model.GetMesh()->mVertexCount, 0);
    EXPECT_EQ(model.GetMesh()->mIndexCount, 0);
}

TEST_F(ModelTest, BadFilesAreRefusedWithALogLineAndLeaveNoMesh) {
    // Each row names a piece of the log line expected. The byte counts leave out the 8-byte
    // header: four vertices and one triangle need 4 * 16 + 3 * 2 = 70 bytes, while three vertices
    // and three indices supply 54. With three vertices the valid indices are 0 to 2, so 3 is the
    // first bad one.
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"capital extension", "tri.MESH", MeshBytes(3, 1, kTriangle, {0, 1, 2}), "not a .mesh name"},
        {"wrong magic", "tri.mesh", MeshBytes(3, 1, kTriangle, {0, 1, 2}, "TRIZ"), "not a mesh file"},
        {"shorter than the header", "tri.mesh", std::string("TRIS\x01", 5), "not a mesh file"},
        {"more vertices than bytes", "tri.mesh", MeshBytes(4, 1, kTriangle, {0, 1, 2}), "need 70 bytes, 54 are there"},
        {"more triangles than bytes", "tri.mesh", MeshBytes(3, 65535, kTriangle, {0, 1, 2}), "65535 triangles"},
        {"index past the vertices", "tri.mesh", MeshBytes(3, 1, kTriangle, {0, 3, 2}), "index 3 names no vertex"},
        {"index in an empty mesh", "tri.mesh", MeshBytes(0, 1, {}, {0, 0, 0}), "index 0 names no vertex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.Add(c.name, c.bytes);
        TModel model;
        EXPECT_FALSE(model.Load(c.name));
        EXPECT_EQ(model.GetMesh(), nullptr);
        EXPECT_TRUE(log.Has(c.logged)) << log.Text();
        EXPECT_EQ(TModel::Get(TString(c.name)), nullptr);
    }
    TModel model;
    EXPECT_FALSE(model.Load("missing.mesh"));
    EXPECT_TRUE(log.Has("missing.mesh: cannot read"));
}

TEST_F(ModelTest, AFailedReloadDropsTheEarlierMesh) {
    files.Add("tri.mesh", MeshBytes(3, 1, kTriangle, {0, 1, 2}));
    files.Add("bad.mesh", MeshBytes(3, 1, kTriangle, {0, 1, 9}));
    TModel model;
    ASSERT_TRUE(model.Load("tri.mesh"));
    EXPECT_FALSE(model.Load("bad.mesh"));
    EXPECT_EQ(model.GetMesh(), nullptr);
}

TEST_F(ModelTest, RestoreReadsTheFileAgainOnlyAfterASuccessfulLoad) {
    files.Add("tri.mesh", MeshBytes(3, 1, kTriangle, {0, 1, 2}));
    TModel model;
    ASSERT_TRUE(model.Load("tri.mesh"));
    // The same name now holds two triangles: six indices after Restore prove a second read, as the
    // old mesh had three.
    files.Add("tri.mesh", MeshBytes(3, 2, kTriangle, {0, 1, 2, 2, 1, 0}));
    model.Restore();
    ASSERT_NE(model.GetMesh(), nullptr);
    EXPECT_EQ(model.GetMesh()->mIndexCount, 6);

    TModel never;
    EXPECT_FALSE(never.Load("missing.mesh"));
    never.Restore();
    EXPECT_EQ(never.GetMesh(), nullptr);
}

TEST_F(ModelTest, GetSharesTheLiveModelOfAName) {
    files.Add("tri.mesh", MeshBytes(3, 1, kTriangle, {0, 1, 2}));
    std::shared_ptr<TModel> first = TModel::Get(TString("tri.mesh"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TModel::Get(TString("tri.mesh")), first);
    EXPECT_TRUE(first->IsKindOf(TAsset::ClassId()));
    first.reset();
    EXPECT_NE(TModel::Get(TString("tri.mesh")), nullptr);  // loaded anew once nobody held it
}

TEST_F(ModelTest, AssetMapsLoadMeshNamesThroughTheRegisteredLoader) {
    files.Add("tri.mesh", MeshBytes(3, 1, kTriangle, {0, 1, 2}));
    RegisterModelLoader();
    TAssetMap map;
    map.AddAsset(TString("tri.mesh"));
    map.AddAsset(TString("picture.png"));
    EXPECT_NE(AssetCast<TModel>(map.GetAsset(TString("tri.mesh"))), nullptr);
    EXPECT_EQ(map.GetAsset(TString("picture.png")), nullptr);
    EXPECT_FALSE(log.Has("picture.png"));  // another kind's name is no model error
}

// Notes what a draw call hands over. It reads the first vertex and the last index without checking
// the totals, so it relies on Draw making no call for an empty or unloaded model.
struct TRecordingDrawer : TMeshDrawer {
    void DrawIndexedMesh(const TModelVertex* vertices, int vertexTotal, const uint16_t* indices,
                         int indexTotal) override {
        ++calls;
        firstX = vertices[0].x;
        vertexCount = vertexTotal;
        lastIndex = indices[indexTotal - 1];
        indexCount = indexTotal;
    }
    int calls = 0, vertexCount = 0, indexCount = 0, lastIndex = -1;
    float firstX = 0;
};

TEST_F(ModelTest, DrawingHandsTheWholeMeshToTheDrawer) {
    files.Add("tri.mesh", MeshBytes(3, 1, kTriangle, {0, 1, 2}));
    files.Add("empty.mesh", MeshBytes(0, 0, {}, {}));
    TModel model, empty, unloaded;
    ASSERT_TRUE(model.Load("tri.mesh"));
    ASSERT_TRUE(empty.Load("empty.mesh"));
    TRecordingDrawer drawer;
    unloaded.Draw(drawer);
    empty.Draw(drawer);
    EXPECT_EQ(drawer.calls, 0);
    model.Draw(drawer);
    EXPECT_EQ(drawer.calls, 1);
    EXPECT_EQ(drawer.vertexCount, 3);
    EXPECT_EQ(drawer.indexCount, 3);
    EXPECT_EQ(drawer.lastIndex, 2);
    EXPECT_FLOAT_EQ(drawer.firstX, 1);
}

}  // namespace
