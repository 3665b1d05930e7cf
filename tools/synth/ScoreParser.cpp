/*
 * Reads the text of a score into a TScore in two stages. TScoreReader first goes through the
 * lines, storing settings and instruments and turning each pattern into notes timed in beats from
 * the pattern's start. Once the text is used up, AssembleSong lays the patterns end to end in song
 * order and converts beats to seconds. Instruments must come before the patterns that use them,
 * while a song line may name patterns defined later. The first error stops the reading: Fail
 * throws, and ParseScore hands the line and message to the caller.
 */
#include "ScoreParser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Every failure unwinds to ParseScore, which turns it into the caller's error record.
struct TParseFailure {
    // Counted from 1; 0 when the failure belongs to no single line.
    int line;
    std::string message;
};

// Never returns, so callers may use a value straight after the check that guards it.
[[noreturn]] void Fail(int line, const std::string& message) { throw TParseFailure{line, message}; }

// Splits at any white space, which also drops the carriage return of a line that ends in CR LF.
std::vector<std::string> SplitWords(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// A comment runs from a '#' that starts a word to the end of the line; a '#' inside a word
// is a sharp (f#4, C#m).
size_t CommentStart(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return i;
    }
    return line.size();
}

// The whole text has to be a number, so "12x" fails. Infinity and NaN are refused here because a
// NaN would slip through the comparisons in ParseRanged, which are false for it.
double ParseNumber(const std::string& text, int line, const std::string& what) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value)) Fail(line, what + " '" + text + "' is not a number");
    return value;
}

// Both limits are allowed values. The message quotes the text as the score wrote it, not the
// parsed number.
double ParseRanged(const std::string& text, int line, const std::string& what, double low, double high) {
    const double value = ParseNumber(text, line, what);
    if (value < low || value > high) {
        std::ostringstream message;
        message << what << " " << text << " is outside " << low << " .. " << high;
        Fail(line, message.str());
    }
    return value;
}

// "c4" is middle C (60); accidentals '#' and 'b' follow the letter.
std::optional<int> ParsePitch(const std::string& text) {
    static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (text.size() < 2 || text[0] < 'a' || text[0] > 'g') return std::nullopt;
    int pitch = kSemitones[text[0] - 'a'];
    size_t at = 1;
    // A 'b' here is a flat only if something follows it. "bb2" is B flat: 11 - 1 + 12 * 3 = 46,
    // while in "b4" the letter is the note itself, giving 11 + 12 * 5 = 71.
    if (text[at] == '#' || (text[at] == 'b' && at + 1 < text.size())) pitch += text[at++] == '#' ? 1 : -1;
    // Exactly one octave digit must remain, so octaves run from 0 to 9 and anything after the
    // digit makes the text no pitch.
    if (at + 1 != text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
    return pitch + 12 * (text[at] - '0' + 1);
}

// Semitones above the root of each chord quality a score may name.
const std::map<std::string, std::vector<int>>& ChordQualities() {
    // The key is all that follows the root and its accidental, and it must match exactly; the
    // empty key is the plain major chord. Intervals of 12 and more stay an octave above the others
    // when ParseChord voices them.
    static const std::map<std::string, std::vector<int>> kQualities = {
        {"", {0, 4, 7}},           {"m", {0, 3, 7}},    {"7", {0, 4, 7, 10}}, {"maj7", {0, 4, 7, 11}},
        {"m7", {0, 3, 7, 10}},     {"sus2", {0, 2, 7}}, {"sus4", {0, 5, 7}},  {"dim", {0, 3, 6}},
        {"add9", {0, 4, 7, 14}},   {"6", {0, 4, 7, 9}}, {"m6", {0, 3, 7, 9}}, {"9", {0, 4, 7, 10, 14}},
        {"m9", {0, 3, 7, 10, 14}}, {"5", {0, 7}},
    };
    return kQualities;
}

// A chord symbol ("Am7", "F#", "Bbsus4") voiced close around the instrument's centre note, so
// that one chord moves to the next by small steps.
std::optional<std::vector<int>> ParseChord(const std::string& text, const TInstrument& instrument) {
    static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};
    // Chords start with a capital and notes with a small letter, so AddEvent can try this first
    // without mistaking one for the other.
    if (text.empty() || text[0] < 'A' || text[0] > 'G') return std::nullopt;
    int root = kSemitones[text[0] - 'A'];
    size_t at = 1;
    if (at < text.size() && (text[at] == '#' || text[at] == 'b')) root += text[at++] == '#' ? 1 : -1;
    const auto quality = ChordQualities().find(text.substr(at));
    if (quality == ChordQualities().end()) return std::nullopt;
    // Chord tones below an interval of 12 land in the twelve semitones from here up. With center
    // 60 that is 54 to 65, so Am7 becomes 55, 57, 60 and 64, whatever the order of its intervals.
    const int low = instrument.center - 6;
    std::vector<int> pitches;
    for (int interval : quality->second) {
        // The second modulo matters because the root can be -1 (Cb), and C++ keeps the sign of a
        // negative remainder.
        const int pitchClass = ((root + interval) % 12 + 12) % 12;
        pitches.push_back(low + ((pitchClass - low) % 12 + 12) % 12 + (interval >= 12 ? 12 : 0));
    }
    std::sort(pitches.begin(), pitches.end());
    pitches.erase(std::unique(pitches.begin(), pitches.end()), pitches.end());
    // Lands in the octave just below low, so it can go in front without breaking the sorted order.
    // For Am7 around 60 it is 42 + 3 = 45.
    if (instrument.chordRoot) pitches.insert(pitches.begin(), low - 12 + ((root - low) % 12 + 12) % 12);
    return pitches;
}

std::optional<TDrum> DrumOf(char letter) {
    switch (letter) {
        case 'k': return TDrum::kKick;
        case 's': return TDrum::kSnare;
        case 'h': return TDrum::kHat;
        case 'o': return TDrum::kOpenHat;
        case 'c': return TDrum::kClap;
        case 't': return TDrum::kTom;
        case 'p': return TDrum::kShaker;
        default: return std::nullopt;
    }
}

// The type names a score may use. A new voice type needs an entry here and a case in
// DefaultInstrument, or it keeps the plain defaults of TInstrument.
const std::map<std::string, TVoiceType>& VoiceTypes() {
    static const std::map<std::string, TVoiceType> kTypes = {
        {"sine", TVoiceType::kSine},   {"bell", TVoiceType::kBell},       {"epiano", TVoiceType::kEPiano},
        {"pluck", TVoiceType::kPluck}, {"pad", TVoiceType::kPad},         {"bass", TVoiceType::kBass},
        {"lead", TVoiceType::kLead},   {"marimba", TVoiceType::kMarimba}, {"kit", TVoiceType::kKit},
        {"noise", TVoiceType::kNoise}, {"wood", TVoiceType::kWood},       {"pop", TVoiceType::kPop},
    };
    return kTypes;
}

// Each type starts from settings that suit it, so a score names only what it changes.
TInstrument DefaultInstrument(TVoiceType type) {
    TInstrument instrument;
    instrument.type = type;
    auto shape = [&](float attack, float decay, float sustain, float release) {
        instrument.attack = attack;
        instrument.decay = decay;
        instrument.sustain = sustain;
        instrument.release = release;
    };
    // The types with a sustain of 0 die away by their decay even while the note is held.
    switch (type) {
        case TVoiceType::kSine: shape(0.01f, 0.3f, 0.8f, 0.2f); break;
        case TVoiceType::kBell: shape(0.002f, 1.2f, 0.0f, 1.0f); break;
        case TVoiceType::kEPiano: shape(0.003f, 1.6f, 0.0f, 0.35f); break;
        case TVoiceType::kPluck: shape(0.001f, 1.2f, 0.0f, 0.15f); break;
        case TVoiceType::kPad:
            shape(0.6f, 1.5f, 0.8f, 1.2f);
            instrument.cutoff = 1600.0f;
            instrument.detune = 9.0f;
            break;
        case TVoiceType::kBass:
            shape(0.004f, 0.35f, 0.55f, 0.08f);
            instrument.cutoff = 900.0f;
            break;
        case TVoiceType::kLead:
            shape(0.02f, 0.3f, 0.75f, 0.15f);
            instrument.cutoff = 3000.0f;
            instrument.vibrato = 12.0f;
            break;
        case TVoiceType::kMarimba: shape(0.001f, 0.5f, 0.0f, 0.25f); break;
        case TVoiceType::kKit: shape(0.0f, 1.0f, 1.0f, 1.0f); break;
        case TVoiceType::kNoise:
            shape(0.02f, 0.2f, 0.8f, 0.1f);
            instrument.cutoff = 1500.0f;
            instrument.resonance = 0.4f;
            break;
        case TVoiceType::kWood: shape(0.0005f, 0.05f, 0.0f, 0.04f); break;
        case TVoiceType::kPop: shape(0.001f, 0.07f, 0.0f, 0.04f); break;
    }
    return instrument;
}

// Applies one key=value pair. Float settings go through the table, which holds the member to write
// and its limits; the few of other types are handled after it. A key given twice keeps the last
// value.
void SetInstrumentValue(TInstrument& instrument, const std::string& key, const std::string& value, int line) {
    struct TRangedField {
        const char* key;
        float TInstrument::*field;
        double low, high;
    };
    // Decay, release and bendtime start at 0.001 rather than 0, so no instrument read from a score
    // has a zero for these times.
    static const TRangedField kFields[] = {
        {"level", &TInstrument::level, 0, 4},
        {"pan", &TInstrument::pan, -1, 1},
        {"attack", &TInstrument::attack, 0, 10},
        {"decay", &TInstrument::decay, 0.001, 20},
        {"sustain", &TInstrument::sustain, 0, 1},
        {"release", &TInstrument::release, 0.001, 10},
        {"cutoff", &TInstrument::cutoff, 20, 20000},
        {"resonance", &TInstrument::resonance, 0, 0.9},
        {"detune", &TInstrument::detune, 0, 100},
        {"vibrato", &TInstrument::vibrato, 0, 100},
        {"reverb", &TInstrument::reverb, 0, 1},
        {"bend", &TInstrument::bend, -48, 48},
        {"bendtime", &TInstrument::bendTime, 0.001, 10},
        {"sweep", &TInstrument::sweep, 0, 20000},
        {"brightness", &TInstrument::brightness, 0, 4},
        {"vary", &TInstrument::vary, 0, 1},
        {"arp", &TInstrument::arp, 0, 16},
        {"gate", &TInstrument::gate, 0.05, 1},
    };
    for (const TRangedField& field : kFields) {
        if (key == field.key) {
            instrument.*field.field = static_cast<float>(ParseRanged(value, line, key, field.low, field.high));
            return;
        }
    }
    if (key == "center") {
        const std::optional<int> pitch = ParsePitch(value);
        if (!pitch) Fail(line, "center '" + value + "' is not a note such as c4");
        instrument.center = *pitch;
    } else if (key == "root") {
        if (value != "yes" && value != "no") Fail(line, "root must be yes or no, not '" + value + "'");
        instrument.chordRoot = value == "yes";
    } else if (key == "arpmode") {
        if (value == "up")
            instrument.arpMode = TArpMode::kUp;
        else if (value == "down")
            instrument.arpMode = TArpMode::kDown;
        else if (value == "updown")
            instrument.arpMode = TArpMode::kUpDown;
        else
            Fail(line, "arpmode must be up, down or updown, not '" + value + "'");
    } else if (key == "arpoct") {
        // A fraction is cut off, so 2.7 gives 2 octaves.
        instrument.arpOctaves = static_cast<int>(ParseRanged(value, line, key, 1, 4));
    } else {
        Fail(line, "unknown instrument setting '" + key + "'");
    }
}

// A note of a pattern, in beats from the pattern's start, before the song places it.
struct TPatternNote {
    // Its start and length stay 0 until AssembleSong works them out from beat and beats.
    TScoreNote note;
    double beat = 0;
    double beats = 0;
};

struct TPattern {
    std::string name;
    int line = 0;
    std::map<int, int> barsByInstrument;                       // bars written so far for each instrument
    std::map<int, double> durationByInstrument;                // the duration a bare event takes, per line
    std::map<int, std::vector<size_t>> lastNotesByInstrument;  // what a tie extends
    // Only appended to while the pattern is open, because lastNotesByInstrument keeps indexes into
    // it. Indexes stay good when the vector grows, where pointers would not.
    std::vector<TPatternNote> notes;
};

// Holds everything gathered while reading one score. Nothing is reset between reads, so each text
// needs a reader of its own, as ParseScore gives it.
class TScoreReader {
public:
    TScore Read(const std::string& text) {
        std::istringstream in(text);
        int lineNumber = 0;
        for (std::string line; std::getline(in, line);) {
            ++lineNumber;
            // Comments go before anything else looks at the line, so they work inside patterns and
            // after a title too.
            line.erase(CommentStart(line));
            ReadLine(line, lineNumber);
        }
        if (mPattern) Fail(mPattern->line, "pattern '" + mPattern->name + "' has no 'end'");
        if (mSong.empty()) Fail(0, "the score has no 'song' line");
        // Has to wait for the last line, since the tempo, the swing and the patterns the song
        // names may all come after the song line.
        AssembleSong();
        return mScore;
    }

private:
    void ReadLine(const std::string& line, int lineNumber) {
        const std::vector<std::string> words = SplitWords(line);
        if (words.empty()) return;
        // While a pattern is open each line is either its 'end' or the bars of an instrument, so
        // settings cannot be changed inside it. An 'end' with more words after it is read as an
        // instrument's line.
        if (mPattern) {
            if (words[0] == "end" && words.size() == 1) return EndPattern();
            return ReadPatternLine(line, words[0], lineNumber);
        }
        const std::string& key = words[0];
        if (key == "title") {
            // Taken from the line itself rather than from the words, so the spacing inside a title
            // is kept. A title with no text ends up empty.
            mScore.title = line.substr(line.find("title") + 5);
            mScore.title.erase(0, mScore.title.find_first_not_of(" \t"));
            mScore.title.erase(mScore.title.find_last_not_of(" \t\r") + 1);
            return;
        }
        if (key == "instrument") return ReadInstrument(words, lineNumber);
        if (key == "pattern") return BeginPattern(words, lineNumber);
        if (key == "song") return ReadSong(words, lineNumber);
        // The reverb line takes two values and checks its own count below.
        if (words.size() != 2 && key != "reverb") Fail(lineNumber, "'" + key + "' takes one value");
        if (key == "mode") {
            if (words[1] != "music" && words[1] != "effect") Fail(lineNumber, "mode must be music or effect");
            mScore.mode = words[1] == "music" ? TScoreMode::kMusic : TScoreMode::kEffect;
        } else if (key == "rate") {
            // A fraction is cut off, here and for channels.
            mScore.rate = static_cast<int>(ParseRanged(words[1], lineNumber, key, 8000, 96000));
        } else if (key == "channels") {
            mScore.channels = static_cast<int>(ParseRanged(words[1], lineNumber, key, 1, 2));
        } else if (key == "tempo") {
            mScore.tempo = ParseRanged(words[1], lineNumber, key, 10, 1000);
        } else if (key == "beats") {
            mScore.beats = ParseRanged(words[1], lineNumber, key, 0.01, 64);
        } else if (key == "swing") {
            mScore.swing = ParseRanged(words[1], lineNumber, key, 0, 0.5);
        } else if (key == "quality") {
            mScore.quality = static_cast<float>(ParseRanged(words[1], lineNumber, key, -0.1, 1));
        } else if (key == "loudness") {
            mScore.loudness = static_cast<float>(ParseRanged(words[1], lineNumber, key, -60, 0));
        } else if (key == "ceiling") {
            mScore.ceiling = static_cast<float>(ParseRanged(words[1], lineNumber, key, -40, 0));
        } else if (key == "reverb") {
            if (words.size() != 3) Fail(lineNumber, "'reverb' takes a room size and a damping");
            mScore.roomSize = static_cast<float>(ParseRanged(words[1], lineNumber, "room size", 0, 1));
            mScore.roomDamping = static_cast<float>(ParseRanged(words[2], lineNumber, "damping", 0, 1));
        } else {
            Fail(lineNumber, "unknown setting '" + key + "'");
        }
    }

    void ReadInstrument(const std::vector<std::string>& words, int lineNumber) {
        if (words.size() < 3) Fail(lineNumber, "'instrument' takes a name, a type and settings");
        // Notes store the index of their instrument, and its chord voicing, arpeggio and velocity
        // spread are applied as each pattern is read, so the instruments must be complete by then.
        if (mPattern || !mPatterns.empty()) Fail(lineNumber, "instruments come before the patterns");
        if (InstrumentIndex(words[1]) >= 0) Fail(lineNumber, "instrument '" + words[1] + "' is named twice");
        const auto type = VoiceTypes().find(words[2]);
        if (type == VoiceTypes().end()) Fail(lineNumber, "unknown instrument type '" + words[2] + "'");
        TInstrument instrument = DefaultInstrument(type->second);
        instrument.name = words[1];
        for (size_t i = 3; i < words.size(); ++i) {
            // Only the first '=' divides the word. An empty key is refused here, an empty value by
            // the check of the setting itself.
            const size_t equals = words[i].find('=');
            if (equals == std::string::npos || equals == 0) Fail(lineNumber, "'" + words[i] + "' is not key=value");
            SetInstrumentValue(instrument, words[i].substr(0, equals), words[i].substr(equals + 1), lineNumber);
        }
        mScore.instruments.push_back(instrument);
    }

    // Opens a pattern; from here ReadLine sends the lines to it until EndPattern closes it. The
    // line number is kept for errors found only at the end.
    void BeginPattern(const std::vector<std::string>& words, int lineNumber) {
        if (words.size() != 2) Fail(lineNumber, "'pattern' takes one name");
        if (mPatterns.count(words[1])) Fail(lineNumber, "pattern '" + words[1] + "' is defined twice");
        mPattern = std::make_unique<TPattern>();
        mPattern->name = words[1];
        mPattern->line = lineNumber;
    }

    void EndPattern() {
        TPattern& pattern = *mPattern;
        if (pattern.barsByInstrument.empty()) Fail(pattern.line, "pattern '" + pattern.name + "' is empty");
        int bars = 0;
        for (const auto& [instrument, count] : pattern.barsByInstrument) bars = std::max(bars, count);
        // Each instrument named in the pattern must fill the same number of bars, so a silent bar
        // has to be written out with rests. Instruments that are not named need nothing.
        for (const auto& [instrument, count] : pattern.barsByInstrument) {
            if (count != bars) {
                std::ostringstream message;
                message << "in pattern '" << pattern.name << "' " << mScore.instruments[instrument].name << " has "
                        << count << " bars, others have " << bars;
                Fail(pattern.line, message.str());
            }
        }
        mBars[pattern.name] = bars;
        // Moves the notes out, which is why the pattern is released only afterwards.
        mPatterns[pattern.name] = std::move(pattern.notes);
        mPattern.reset();
    }

    void ReadPatternLine(const std::string& line, const std::string& name, int lineNumber) {
        const int instrument = InstrumentIndex(name);
        if (instrument < 0) Fail(lineNumber, "unknown instrument '" + name + "'");
        std::string rest = line.substr(line.find(name) + name.size());
        std::vector<std::string> bars;
        std::string bar;
        // The added '|' closes the last bar. Pieces with nothing in them are skipped, so "| c4:4 |
        // e4 |" is two bars, with or without the outer strokes.
        for (char c : rest + "|") {
            if (c != '|') {
                bar += c;
                continue;
            }
            if (!SplitWords(bar).empty()) bars.push_back(bar);
            bar.clear();
        }
        if (bars.empty()) Fail(lineNumber, "no bars for " + name);
        // Bars add to those the instrument already has, so a part may run over several lines of
        // the pattern.
        for (const std::string& text : bars) ReadBar(text, instrument, lineNumber);
    }

    // Reads one bar, event by event. Each token is a body, then an optional ':' with a duration,
    // then an optional '!' (louder) or '?' (softer), as in "c4:1/2!". The mark is removed first
    // because it stands behind the duration.
    void ReadBar(const std::string& text, int instrument, int lineNumber) {
        TPattern& pattern = *mPattern;
        int& barIndex = pattern.barsByInstrument[instrument];
        // A reference into the map, so a duration set by one event holds for the next ones, across
        // bars and lines, until another is given. It starts at one beat for each instrument in
        // each pattern.
        double& duration = pattern.durationByInstrument.try_emplace(instrument, 1.0).first->second;
        const double barStart = barIndex * mScore.beats;
        double at = 0;
        for (const std::string& token : SplitWords(text)) {
            std::string body = token;
            float velocity = 1.0f;
            if (body.back() == '!' || body.back() == '?') {
                velocity = body.back() == '!' ? 1.25f : 0.6f;
                body.pop_back();
            }
            const size_t colon = body.find(':');
            if (colon != std::string::npos) {
                duration = ParseDuration(body.substr(colon + 1), lineNumber);
                body.erase(colon);
            }
            if (body.empty()) Fail(lineNumber, "'" + token + "' has no note");
            // In a bar of 4 beats, "c4:1/2 e4 g4:3" places its notes at 0, 0.5 and 1, and 0.5 +
            // 0.5 + 3 fills the bar.
            AddEvent(body, instrument, barStart + at, duration, velocity, lineNumber);
            at += duration;
        }
        // The tolerance lets durations such as 1/3, which have no exact binary form, still add up
        // to a full bar.
        if (std::fabs(at - mScore.beats) > 1e-6) {
            std::ostringstream message;
            message << "bar " << barIndex + 1 << " of " << mScore.instruments[instrument].name << " in pattern '"
                    << pattern.name << "' lasts " << at << " beats, not " << mScore.beats;
            Fail(lineNumber, message.str());
        }
        ++barIndex;
    }

    // Takes beats as a plain number or a fraction: "1.5" and "3/2" are the same. A second slash is
    // refused, because what follows the first must be a number.
    double ParseDuration(const std::string& text, int lineNumber) {
        const size_t slash = text.find('/');
        double value = 0;
        if (slash == std::string::npos) {
            value = ParseNumber(text, lineNumber, "duration");
        } else {
            const double over = ParseNumber(text.substr(slash + 1), lineNumber, "duration");
            if (over == 0) Fail(lineNumber, "duration '" + text + "' divides by zero");
            value = ParseNumber(text.substr(0, slash), lineNumber, "duration") / over;
        }
        // Zero is refused as well, so each event moves the position in the bar forward.
        if (value <= 0) Fail(lineNumber, "duration '" + text + "' is not positive");
        return value;
    }

    // Turns one event into notes of the open pattern. A rest adds nothing, a tie lengthens the
    // notes before it, and anything else is read as drums, a chord or notes joined by '+'.
    void AddEvent(const std::string& body, int instrument, double beat, double beats, float velocity, int lineNumber) {
        TPattern& pattern = *mPattern;
        std::vector<size_t>& last = pattern.lastNotesByInstrument[instrument];
        if (body == "r" || body == "-") {
            last.clear();
            return;
        }
        if (body == "~") {
            if (last.empty()) Fail(lineNumber, "'~' has no note before it to hold");
            // Leaves the list as it is, so several ties in a row keep extending the same notes,
            // also over a bar line. The tie's own loudness mark has no effect.
            for (size_t index : last) pattern.notes[index].beats += beats;
            return;
        }
        const TInstrument& spec = mScore.instruments[instrument];
        // Drum hits and arpeggios leave the list empty, so a '~' after them fails; only notes and
        // chords played at once can be held.
        last.clear();
        if (spec.type == TVoiceType::kKit) {
            // Each letter is one hit and all fall on the same beat: "kh" is kick and hat together.
            for (char letter : body) {
                const std::optional<TDrum> drum = DrumOf(letter);
                if (!drum) Fail(lineNumber, std::string("unknown drum '") + letter + "' (k s h o c t p)");
                TPatternNote hit{TScoreNote{instrument, 0, 0, 60, *drum, Vary(spec, velocity)}, beat, beats};
                pattern.notes.push_back(hit);
            }
            return;
        }
        std::vector<int> pitches;
        if (const std::optional<std::vector<int>> chord = ParseChord(body, spec)) {
            pitches = *chord;
        } else {
            std::string rest = body;
            // Takes one pitch per turn up to the next '+', so "c4+e4" gives 60 and 64.
            for (size_t plus; !rest.empty(); rest = plus == std::string::npos ? "" : rest.substr(plus + 1)) {
                plus = rest.find('+');
                const std::optional<int> pitch = ParsePitch(rest.substr(0, plus));
                if (!pitch) Fail(lineNumber, "'" + body + "' is neither a note (c4, f#3, bb2) nor a chord (Am7)");
                pitches.push_back(*pitch);
            }
        }
        // A single note is played as it stands, even on an instrument with an arpeggio.
        if (spec.arp > 0 && pitches.size() > 1) return AddArpeggio(pitches, instrument, beat, beats, velocity);
        for (int pitch : pitches) {
            last.push_back(pattern.notes.size());
            pattern.notes.push_back(
                {TScoreNote{instrument, 0, 0, static_cast<float>(pitch), TDrum::kKick, Vary(spec, velocity)}, beat,
                 beats});
        }
    }

    // Steps through the chord tones for as long as the chord lasts.
    void AddArpeggio(std::vector<int> pitches, int instrument, double beat, double beats, float velocity) {
        const TInstrument& spec = mScore.instruments[instrument];
        const size_t base = pitches.size();
        for (int octave = 1; octave < spec.arpOctaves; ++octave) {
            // Copies only the original tones, each time raised by a further octave: 60 64 67 over
            // two octaves goes on with 72 76 79.
            for (size_t i = 0; i < base; ++i) pitches.push_back(pitches[i] + 12 * octave);
        }
        std::vector<int> order = pitches;
        if (spec.arpMode == TArpMode::kDown) std::reverse(order.begin(), order.end());
        if (spec.arpMode == TArpMode::kUpDown) {
            // Walks back without repeating the top or the bottom note: three tones give 0 1 2 1,
            // and the next round starts at 0 again. Two tones add nothing.
            for (size_t i = pitches.size() - 1; i-- > 1;) order.push_back(pitches[i]);
        }
        const double step = spec.arp;
        // The small margin stops rounding from adding one more step of almost no length at the
        // end.
        for (int i = 0; i * step < beats - 1e-9; ++i) {
            // The last step is cut where the chord ends. With a step of 0.75, a gate of 0.9 and 2
            // beats, the notes start at 0, 0.75 and 1.5 and last 0.675, 0.675 and 0.5.
            const double held = std::min(step * spec.gate, beats - i * step);
            const float pitch = static_cast<float>(order[static_cast<size_t>(i) % order.size()]);
            mPattern->notes.push_back(
                {TScoreNote{instrument, 0, 0, pitch, TDrum::kKick, Vary(spec, velocity)}, beat + i * step, held});
        }
    }

    // A small seeded spread, so repeated hats or plucks are not all the same.
    float Vary(const TInstrument& spec, float velocity) {
        // Returns before drawing a number, so instruments without a spread do not disturb the
        // sequence for the others.
        if (spec.vary <= 0) return velocity;
        mNoise = mNoise * 1664525u + 1013904223u;
        // The upper 24 bits give a value from 0 up to but not including 1. The spread only ever
        // lowers the velocity: with vary 0.3 and a unit of 0.5 it is multiplied by 0.85.
        const float unit = static_cast<float>(mNoise >> 8) / 16777216.0f;
        return velocity * (1.0f - spec.vary * unit);
    }

    // Several song lines add up in the order they stand. "a*3" is stored as three entries of a.
    // Whether the pattern exists is checked only in AssembleSong.
    void ReadSong(const std::vector<std::string>& words, int lineNumber) {
        if (words.size() < 2) Fail(lineNumber, "'song' takes the names of patterns");
        for (size_t i = 1; i < words.size(); ++i) {
            std::string name = words[i];
            int repeat = 1;
            const size_t star = name.find('*');
            if (star != std::string::npos) {
                repeat = static_cast<int>(ParseRanged(name.substr(star + 1), lineNumber, "repeat", 1, 64));
                name.erase(star);
            }
            for (int r = 0; r < repeat; ++r) mSong.push_back({name, lineNumber});
        }
    }

    // Places each pattern where the one before it ended. The notes keep the order of their
    // patterns and are not sorted by start time.
    void AssembleSong() {
        const double secondsPerBeat = 60.0 / mScore.tempo;
        double beat = 0;
        for (const auto& [name, lineNumber] : mSong) {
            const auto pattern = mPatterns.find(name);
            if (pattern == mPatterns.end())
                Fail(lineNumber, "the song names pattern '" + name + "', which is not defined");
            for (const TPatternNote& placed : pattern->second) {
                TScoreNote note = placed.note;
                double start = placed.beat;
                const double fraction = start - std::floor(start);
                // Swing delays only what falls on the half beat, arpeggio steps included; quarter
                // positions stay put. With swing 0.5, beat 1.5 moves to 1.75. The length is not
                // changed.
                if (std::fabs(fraction - 0.5) < 1e-9) start += mScore.swing * 0.5;
                note.start = (beat + start) * secondsPerBeat;
                note.length = placed.beats * secondsPerBeat;
                mScore.notes.push_back(note);
            }
            // Moves on by whole bars, so a pattern that ends in rests still takes its full time.
            beat += mBars[name] * mScore.beats;
        }
        mScore.seconds = beat * secondsPerBeat;
    }

    // Gives -1 for an unknown name. ReadInstrument refuses a second use of a name, so the first
    // match is the only one.
    int InstrumentIndex(const std::string& name) const {
        for (size_t i = 0; i < mScore.instruments.size(); ++i) {
            if (mScore.instruments[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }

    TScore mScore;
    // Set only between a 'pattern' line and its 'end'; ReadLine uses it to tell where it is.
    std::unique_ptr<TPattern> mPattern;
    std::map<std::string, std::vector<TPatternNote>> mPatterns;
    // Filled together with mPatterns, so both have the same names.
    std::map<std::string, int> mBars;
    // Pattern names in playing order, repeats written out, each with its song line for error
    // messages.
    std::vector<std::pair<std::string, int>> mSong;
    // The fixed start makes the same text give the same velocities each time. All instruments draw
    // from this one sequence, so adding a varied note changes the draws of those read after it.
    uint32_t mNoise = 12345u;
};

}  // namespace

// Only the reader's own failures are caught; anything else, such as running out of memory, passes
// to the caller. The error record is left untouched on success.
std::optional<TScore> ParseScore(const std::string& text, TScoreError& error) {
    try {
        return TScoreReader().Read(text);
    } catch (const TParseFailure& failure) {
        error.line = failure.line;
        error.message = failure.message;
        return std::nullopt;
    }
}
