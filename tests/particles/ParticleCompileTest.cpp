// Statements compiled into streams: the exact records, in post-order, and what CompileParam
// hands back to the script.

#include "ParticleStreamText.h"

namespace particletest {
namespace {

// Drives the particle compiler from script text and compares each stream, turned into text by
// StreamText, with the expected records. The table cases call CompileParam on a bare value and
// then move its records to the init stream, while the tests after the table go through whole Init
// and Anim statements. Every test builds its own system, so member offsets start out the same:
// pPosition at 0, pScale at 4, pColor at 5 and pFrame at 9. The last test also creates a particle,
// to show that the compiled records give the right floats.
struct TCompileCase {
    const char* value;   // script expression handed to CompileParam
    const char* stream;  // what it appends
    const char* size;    // what CompileParam returns, as the script sees it
    // Null leaves the log unchecked, as for {7} and 'text', which are refused with no message
    // asked for.
    const char* logged = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TCompileCase. A failing case then shows its script expression.
void PrintTo(const TCompileCase& c, std::ostream* os) { *os << c.value; }

// In the stream text, push lists the constant's floats, member gives offset:size, and a function
// name is followed by its argument count. The greater-than forms have no record of their own:
// fGreater(pScale, 2) becomes 2 < pScale, so the constant comes before the member.
const TCompileCase kCompileCases[] = {
    {"5", "push 5", "1"},
    {"{1, 2}", "push 1 2", "2"},
    {"Vec3(1, 2, 3)", "push 1 2 3", "3"},
    {"Color(1, 0.5, 0, 1)", "push 1 0.5 0 1", "4"},
    {"{1, 2, 3, 4, 5}", "", "<nil>", "a table of 5 numbers compiles to nothing"},
    {"{7}", "", "<nil>"},
    {"pColor", "member 5:4", "4"},
    {"pScale", "member 4:1", "1"},
    {"{pPosition, 1}", "member 0:2; push 1; fVec/2", "2"},
    {"pPosition + fTimeScale(Vec2(0, 1))", "member 0:2; push 0 1; fTimeScale/1; add/2", "2"},
    {"(pColor - Color(0, 0, 0, 1)) * 2", "member 5:4; push 0 0 0 1; sub/2; push 2; mul/2", "4"},
    {"pPosition / 4", "member 0:2; push 4; div/2", "2"},
    {"pColor[2]", "push 5; push 2; index/2", "1"},
    {"fFade(fAge(), Color(1, 1, 1, 1), 500, Color(1, 1, 1, 0))",
     "fAge/0; push 1 1 1 1; push 500; push 1 1 1 0; fFade/4", "4"},
    {"fGreater(pScale, 2)", "push 2; member 4:1; lt/2", "1"},
    {"fGreaterEqual(pScale, 2)", "push 2; member 4:1; le/2", "1"},
    {"fPick(1, 2, 3)", "push 1; push 2; push 3; fPick/3", "1"},
    {"fRange(Vec2(0, 0), Vec2(1, 1))", "push 0 0; push 1 1; fRange/2", "2"},
    {"f2dRotation(f2dRadius(3))", "push 3; f2dRadius/1; f2dRotation/1", "2"},
    {"fExpire(fLess(1, pFrame))", "push 1; member 9:1; lt/2; fExpire/1", "1"},
    {"CreateValue('newindex', {pFrame[1], 1, 2})", "push 9; push 1; index/2; push 1; push 2; newindex/3", "1"},
    // Refused: the whole value compiles to nothing, and says why.
    {"-pPosition", "", "<nil>", "Type not found: unm"},
    {"CreateValue('nothing', {1})", "", "<nil>", "Type not found: nothing"},
    {"fVec(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)", "", "<nil>", "at most 11 parameters"},
    {"fVec(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)",
     "push 1; push 2; push 3; push 4; push 5; push 6; push 7; push 8; "
     "push 9; push 10; push 11; fVec/11",
     "11"},
    {"pPosition + fVec('a')", "", "<nil>", "a string compiles to nothing"},
    {"'text'", "", "<nil>"},
    {"true", "", "<nil>"},
    {"nil", "", "<nil>"},
};

class ParticleCompileCase : public ParticleSystemTest, public ::testing::WithParamInterface<TCompileCase> {};

TEST_P(ParticleCompileCase, AppendsTheRecordsInPostOrder) {
    const TCompileCase& c = GetParam();
    TLuaParticleSystem system;
    // The stream is read only after AccumulateInitStream, which puts the records gathered by
    // CompileParam into the init stream. After a refused value there must be none to put there.
    RunText(system, std::string("size = CompileParam(") + c.value + ") AccumulateInitStream()");
    EXPECT_EQ(StreamText(system.GetInitStream()), c.stream);
    EXPECT_EQ(GlobalText(system, "size"), c.size);
    if (c.logged) {
        EXPECT_TRUE(mLog.Has(c.logged)) << mLog.Text();
    }
    EXPECT_TRUE(system.GetAnimStream().empty());
}

// No name generator is passed, so the cases are numbered: script expressions hold characters that
// GoogleTest does not allow in test names.
INSTANTIATE_TEST_SUITE_P(Table, ParticleCompileCase, ::testing::ValuesIn(kCompileCases));

// An assignment takes the value, the member offset and the member size, in that order, so pColor
// ends in push 5; push 4; assign/3.
TEST_F(ParticleSystemTest, MemberStatementsAssignTheMember) {
    TLuaParticleSystem system;
    RunText(system, "pPosition:Init(Vec2(10, 20)) pColor:Anim(pColor * 0.5)");
    EXPECT_EQ(StreamText(system.GetInitStream()), "push 10 20; push 0; push 2; assign/3");
    EXPECT_EQ(StreamText(system.GetAnimStream()), "member 5:4; push 0.5; mul/2; push 5; push 4; assign/3");
}

// The second refused statement fails only at its right operand, after pScale has been reached. No
// member 4:1 may stay behind in front of the fAge that follows.
TEST_F(ParticleSystemTest, StatementsAppendToTheirOwnStreamAndARefusedOneIsDroppedWhole) {
    TLuaParticleSystem system;
    RunText(system,
            "Init(fExpire(1))"
            "Anim(fExpire(0))"
            "pScale:Anim(-pScale)"
            "pScale:Anim(pScale + {1, 2, 3, 4, 5})"
            "Anim(fAge())");
    EXPECT_EQ(StreamText(system.GetInitStream()), "push 1; fExpire/1");
    EXPECT_EQ(StreamText(system.GetAnimStream()), "push 0; fExpire/1; fAge/0");
}

TEST_F(ParticleSystemTest, AStatementAbandonedByAScriptErrorLeavesNothingBehind) {
    TLuaParticleSystem system;
    // Reading an absent field of bad raises the error, so the script breaks off in the middle of
    // the statement.
    RunText(system,
            "local bad = setmetatable({}, {__index = function() error('no cmd') end})"
            "Anim(pScale + bad)");
    // Records left over from the broken statement would show up here, in front of fAge/0.
    RunText(system, "Anim(fAge())");
    EXPECT_EQ(StreamText(system.GetAnimStream()), "fAge/0");
    EXPECT_TRUE(mLog.Has("no cmd"));
}

TEST_F(ParticleSystemTest, ValuesNestedPastWhatTheInterpreterAllowsAreAScriptError) {
    TLuaParticleSystem system;
    // This nesting is finite but 400 levels deep. The table on the next line contains itself, so
    // walking it would never end without a limit on depth.
    RunText(system, "local v = 1 for i = 1, 400 do v = fVec(v) end Anim(v)");
    RunText(system, "t = {cmd = 'add'} t.params = {t, t} Anim(t)");
    RunText(system, "Anim(fAge())");
    EXPECT_EQ(StreamText(system.GetAnimStream()), "fAge/0");
}

TEST_F(ParticleSystemTest, ParametersAreMembersThatEvaluateTheirFunction) {
    struct TPoint final : TParticleFunction {
        uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 2; }
        bool Evaluate(TParticleRef*, TParticleStack* stack) const override {
            const float p[2] = {3, 4};
            return stack->Push(p, 2);
        }
    } point, other;
    TLuaParticleSystem system;
    // Parameters are numbered downwards from -1, which keeps them apart from the members of a
    // particle, whose offsets start at 0.
    EXPECT_EQ(system.AddParameter("dLocus", &point), -1);
    EXPECT_EQ(system.AddParameter("dOther", &other), -2);
    RunText(system, "offset, size = GetParticleMemberParts(dOther) pPosition:Init(dLocus + dOther)");
    EXPECT_EQ(Global(system, "offset"), -2);
    EXPECT_EQ(Global(system, "size"), 2);
    EXPECT_EQ(StreamText(system.GetInitStream()), "member -1:2; member -2:2; add/2; push 0; push 2; assign/3");
    RunText(system, "SetNumParticles(1) CreateParticles(1)");
    // Both parameters push (3, 4), so the sum stored in pPosition is (6, 8).
    EXPECT_EQ(LiveRecords(system, 2), (std::vector<std::vector<float>>{{6, 8}}));
}

}  // namespace
}  // namespace particletest
