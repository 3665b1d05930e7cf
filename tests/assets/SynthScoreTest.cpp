// Reading scores: where notes land in time, what chord symbols and arpeggios become, and the
// faults a score writer makes, each reported with its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScoreParser.h"

namespace {

// A piece at 60 beats a minute, so seconds and beats are the same number.
std::string Piece(const std::string& instruments, const std::string& lines, const std::string& extra = "") {
    return "tempo 60\nbeats 4\n" + extra + instruments + "pattern a\n" + lines + "end\nsong a\n";
}

// A failed parse is reported with the parser's line and message, and the caller then works on an
// empty score.
TScore Parsed(const std::string& text) {
    TScoreError error;
    const std::optional<TScore> score = ParseScore(text, error);
    EXPECT_TRUE(score) << "line " << error.line << ": " << error.message;
    return score.value_or(TScore{});
}

// The part of a note that timing and pitch tests compare, as a plain aggregate so that expected
// notes can be written as brace lists.
struct TNoteView {
    double start, length;
    float pitch;
};

// Keeps the order of score.notes, so the comparisons below check the order too.
std::vector<TNoteView> Notes(const TScore& score) {
    std::vector<TNoteView> notes;
    for (const TScoreNote& note : score.notes) notes.push_back({note.start, note.length, note.pitch});
    return notes;
}

void ExpectNotes(const std::vector<TNoteView>& actual, const std::vector<TNoteView>& expected) {
    // A different count ends this helper before it can index past the shorter list. The test that
    // called it carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Names the note that failed, since the checks report the same source lines for each of
        // them.
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(actual[i].start, expected[i].start);
        EXPECT_NEAR(actual[i].length, expected[i].length, 1e-6);  // gates are single precision
        EXPECT_FLOAT_EQ(actual[i].pitch, expected[i].pitch);
    }
}

TEST(SynthScore, NotesRestsTiesAndDurationsLandInTime) {
    // The first bar is 1 + 0.5 + 0.5 + 2 beats. The rest yields no note but moves time on, so f#4
    // starts at 4. Pitches count semitones with c4 at 60, which makes bb3 58.
    const TScore score = Parsed(Piece("instrument v sine\n", "  v | c4 d4:0.5 e4 r:2 | f#4:1/2 bb3 g4:3 |\n"));
    // A bare note takes the line's last duration.
    ExpectNotes(Notes(score), {{0, 1, 60}, {1, 0.5, 62}, {1.5, 0.5, 64}, {4, 0.5, 66}, {4.5, 0.5, 58}, {5, 3, 67}});
}

TEST(SynthScore, TiesHoldAcrossBarsAndSongsPlacePatternsInTurn) {
    const std::string text =
        "tempo 120\nbeats 2\ninstrument v sine\n"
        "pattern a\n  v | c5:2 | ~:1 d5 |\nend\n"
        "pattern b\n  v | e5:2 |\nend\n"
        "song a b*2\n";
    // At tempo 120 a beat is 0.5 s. c5 holds 2 beats plus the tied one, so 1.5 s, and d5 takes
    // over the tie's length of one beat. Pattern a fills 4 beats, so the two rounds of b start at
    // 2 s and 3 s, and the song ends at 4 s.
    const TScore score = Parsed(text);
    ExpectNotes(Notes(score), {{0, 1.5, 72}, {1.5, 0.5, 74}, {2, 1, 76}, {3, 1, 76}});
    EXPECT_DOUBLE_EQ(score.seconds, 4.0);
}

TEST(SynthScore, ChordSymbolsAreVoicedCloseAroundTheCentre) {
    struct TCase {
        const char* chord;
        std::vector<float> pitches;
    } cases[] = {
        {"C", {55, 60, 64}},          // G3 C4 E4: every tone within the octave about C4
        {"Am7", {55, 57, 60, 64}},    // G A C E
        {"F#m", {54, 57, 61}},        // F# A C#
        {"Bbsus4", {58, 63, 65}},     // Bb Eb F
        {"D5", {57, 62}},             // a power chord: root and fifth
        {"Cadd9", {55, 60, 64, 74}},  // the ninth stays above the octave
    };
    // With the centre at 60, G goes to 55, five below, rather than 67, seven above. F# is six away
    // on either side and the lower one, 54, is expected. The added ninth is exempt and lands at
    // 74.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.chord);
        const TScore score = Parsed(Piece("instrument v pad center=c4\n", std::string("  v | ") + c.chord + ":4 |\n"));
        std::vector<float> pitches;
        for (const TScoreNote& note : score.notes) pitches.push_back(note.pitch);
        // Compared as whole vectors, so the tones must also come in rising order.
        EXPECT_EQ(pitches, c.pitches);
    }
}

TEST(SynthScore, ChordRootsSoundBelowTheVoicing) {
    // A capital letter makes F5 a power chord, not the note f5. Around a2, which is 45, F falls on
    // 41 and C on 48; root=yes adds the root once more an octave under 41, ahead of the others.
    const TScore score = Parsed(Piece("instrument b bass center=a2 root=yes\n", "  b | F5:4 |\n"));
    std::vector<float> pitches;
    for (const TScoreNote& note : score.notes) pitches.push_back(note.pitch);
    EXPECT_EQ(pitches, (std::vector<float>{29, 41, 48}));  // F1 under F2 and C3
}

TEST(SynthScore, ArpeggiosStepThroughTheChordForItsLength) {
    // Two beats in steps of 0.5 make four steps over three tones, so the fourth starts again at
    // 55. A gate of 0.5 lets a note sound for half its step.
    const TScore up = Parsed(Piece("instrument a pluck arp=0.5 gate=0.5 center=c4\n", "  a | C:2 r:2 |\n"));
    ExpectNotes(Notes(up), {{0, 0.25, 55}, {0.5, 0.25, 60}, {1, 0.25, 64}, {1.5, 0.25, 55}});
    // Going up and down does not repeat the top tone: 55, 60, 64, 60. With no gate given, a note
    // fills 0.9 of its step.
    const TScore upDown = Parsed(Piece("instrument a pluck arp=1 arpmode=updown center=c4\n", "  a | C:4 |\n"));
    ExpectNotes(Notes(upDown), {{0, 0.9, 55}, {1, 0.9, 60}, {2, 0.9, 64}, {3, 0.9, 60}});
    // A step that would outlast the chord is cut at its end.
    const TScore cut = Parsed(Piece("instrument a pluck arp=1.5 gate=1 center=c4\n", "  a | C:2 r:2 |\n"));
    ExpectNotes(Notes(cut), {{0, 1.5, 55}, {1.5, 0.5, 60}});
}

TEST(SynthScore, SwingDelaysOnlyTheOffBeatEighths) {
    const TScore score =
        Parsed(Piece("instrument v sine\n", "  v | c4:0.5 d4 e4:1 f4:0.25 g4 a4:0.5 b4:1 |\n", "swing 0.2\n"));
    // d4 and a4 lie on the half beat and move by 0.1, a fifth of that half beat. g4 at 2.25 is off
    // the beat too, but on a sixteenth, so it stays, as do the notes on whole beats.
    std::vector<double> starts;
    for (const TScoreNote& note : score.notes) starts.push_back(note.start);
    EXPECT_EQ(starts, (std::vector<double>{0, 0.6, 1, 2, 2.25, 2.6, 3}));
}

TEST(SynthScore, DrumLettersHitTogether) {
    // The token kh gives two notes at the same start, in the order of its letters. The later
    // tokens take over its length of one beat, and the dash is a rest at 2, so the open hat falls
    // on 3.
    const TScore score = Parsed(Piece("instrument d kit\n", "  d | kh:1 s - o |\n"));
    std::vector<TDrum> drums;
    std::vector<double> starts;
    for (const TScoreNote& note : score.notes) {
        drums.push_back(note.drum);
        starts.push_back(note.start);
    }
    EXPECT_EQ(drums, (std::vector<TDrum>{TDrum::kKick, TDrum::kHat, TDrum::kSnare, TDrum::kOpenHat}));
    EXPECT_EQ(starts, (std::vector<double>{0, 0, 1, 3}));
}

TEST(SynthScore, SettingsAndInstrumentValuesAreRead) {
    // A '#' that stands after a space opens a comment, while the one inside f#4 belongs to the
    // note; the text holds both kinds.
    const TScore score = Parsed(
        "# a comment, and one after a value\ntitle  Calm  piece \nmode effect\nrate 22050\nchannels 1\n"
        "quality 0.5 # sharp f#4 stays a note\nloudness -20\nceiling -3\nreverb 0.5 0.25\n" +
        Piece("instrument v lead level=0.8 pan=-0.5 cutoff=1200 vibrato=20\n", "  v | f#4:4 |\n"));
    // Blanks around the title are dropped, but the two spaces inside it stay.
    EXPECT_EQ(score.title, "Calm  piece");
    EXPECT_EQ(score.mode, TScoreMode::kEffect);
    EXPECT_EQ(score.rate, 22050);
    EXPECT_EQ(score.channels, 1);
    EXPECT_FLOAT_EQ(score.quality, 0.5f);
    EXPECT_FLOAT_EQ(score.ceiling, -3.0f);
    // The second number of the reverb line sets the damping.
    EXPECT_FLOAT_EQ(score.roomDamping, 0.25f);
    // Stops the test before instruments[0] is read from an empty list.
    ASSERT_EQ(score.instruments.size(), 1u);
    EXPECT_EQ(score.instruments[0].type, TVoiceType::kLead);
    EXPECT_FLOAT_EQ(score.instruments[0].pan, -0.5f);
    EXPECT_FLOAT_EQ(score.instruments[0].cutoff, 1200.0f);
    ASSERT_EQ(score.notes.size(), 1u);
    EXPECT_FLOAT_EQ(score.notes[0].pitch, 66);
}

TEST(SynthScore, FaultsAreReportedWithTheirLine) {
    struct TCase {
        std::string text;
        int line;
        std::string message;
    } cases[] = {
        {Piece("instrument v sine\n", "  v | c4:3 |\n"), 5, "bar 1 of v in pattern 'a' lasts 3 beats, not 4"},
        {Piece("instrument v sine\n", "  v | h4:4 |\n"), 5, "'h4' is neither a note"},
        {Piece("instrument v sine\n", "  v | c4:0 |\n"), 5, "duration '0' is not positive"},
        {Piece("instrument v sine\n", "  v | ~:4 |\n"), 5, "'~' has no note before it to hold"},
        {Piece("instrument v sine\n", "  w | c4:4 |\n"), 5, "unknown instrument 'w'"},
        {Piece("instrument d kit\n", "  d | kx:4 |\n"), 5, "unknown drum 'x'"},
        {Piece("instrument v sine level=9\n", "  v | c4:4 |\n"), 3, "level 9 is outside 0 .. 4"},
        {Piece("instrument v sine wobble=1\n", "  v | c4:4 |\n"), 3, "unknown instrument setting 'wobble'"},
        {Piece("instrument v flute\n", "  v | c4:4 |\n"), 3, "unknown instrument type 'flute'"},
        {Piece("instrument v sine\ninstrument v bell\n", "  v | c4:4 |\n"), 4, "instrument 'v' is named twice"},
        {Piece("instrument v sine\ninstrument w bell\n", "  v | c4:4 | c4 |\n  w | c4:4 |\n"), 5,
         "in pattern 'a' w has 1 bars, others have 2"},
        {"tempo 60\ninstrument v sine\npattern a\n  v | c4:4 |\nend\nsong b\n", 6, "pattern 'b', which is not defined"},
        {"tempo 60\ninstrument v sine\npattern a\n  v | c4:4 |\n", 3, "pattern 'a' has no 'end'"},
        {"tempo 60\ninstrument v sine\npattern a\n  v | c4:4 |\nend\n", 0, "the score has no 'song' line"},
        {"tempo fast\n", 1, "tempo 'fast' is not a number"},
        {"volume 3\n", 1, "unknown setting 'volume'"},
        {"mode loud\n", 1, "mode must be music or effect"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.message);
        // Fresh for each case, so a line or message left by the case before cannot satisfy the
        // checks.
        TScoreError error;
        EXPECT_FALSE(ParseScore(c.text, error));
        EXPECT_EQ(error.line, c.line);
        // Searched for as a part of the message, so a case may give just the telling words; on
        // failure the full message is printed.
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
}

}  // namespace
