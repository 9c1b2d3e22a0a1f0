/*
 * Reads input scripts, plays them back and writes their lines. Load reads a file and hands its
 * text to Parse, which checks the whole script and stores its events in file order. QueueFrame
 * then moves a cursor, next_, through those events and passes the due ones to InputState.
 * AppendScriptLine and ScriptSeedLine write the same format, so a change to the syntax has to be
 * made on both sides.
 */
#include "platform/input/InputScript.h"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/input/InputState.h"

namespace tether {
namespace {

// The longest valid line, a ground event with a finger, has 6 words. The spare room lets Parse
// quote the unexpected word instead of only saying there are too many.
constexpr size_t kMaxWords = 8;

// Splits one line (comment already removed) into at most kMaxWords words; returns the word count,
// kMaxWords + 1 when there are more.
size_t SplitWords(std::string_view line, std::array<std::string_view, kMaxWords>& words) {
    size_t count = 0;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i == line.size()) break;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Reached only when a ninth word has been found, so exactly eight words still return 8.
        if (count == kMaxWords) return kMaxWords + 1;
        words[count++] = line.substr(start, i - start);
    }
    return count;
}

// The whole word must be used up, so "12a" fails, as does a number too large for int.
// std::from_chars also refuses a leading plus sign.
bool ParseInt(std::string_view word, int& value) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size();
}

// std::from_chars accepts "inf" and "nan", so they have to be refused separately.
bool ParseFloat(std::string_view word, float& value) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}

// Compares with the words InputEventKindName gives, so the two cannot drift apart. A new kind must
// be added to this list to be readable.
bool ParsePhase(std::string_view word, InputEventKind& kind) {
    for (InputEventKind k : {InputEventKind::Down, InputEventKind::Move, InputEventKind::Up,
                             InputEventKind::Cancel, InputEventKind::KeyDown})
        if (word == InputEventKindName(k)) {
            kind = k;
            return true;
        }
    return false;
}

}  // namespace

// Events collect in a local script that is moved to out only at the end, so a failing line never
// leaves half a script behind.
bool InputScript::Parse(std::string_view text, std::string_view fileName, InputScript& out,
                        std::string& error) {
    out = InputScript();
    InputScript script;
    script.fileName_ = std::string(fileName);
    // 0 can mean up because line numbers start at 1. The line is kept so that a second down can
    // name the first.
    std::array<int, kMaxScriptFingerId + 1> downSince{};  // line of the finger's down, 0 when up
    int lastFrame = 0;
    int lineNo = 0;
    size_t pos = 0;

    // Returns false so that a check can report and leave in one statement. It reads lineNo by
    // reference and so names the line being parsed.
    auto fail = [&](const std::string& message) {
        error = Excerpt(fileName) + ":" + std::to_string(lineNo) + ": " + message;
        return false;
    };
    auto quoted = [](std::string_view w) { return "'" + Excerpt(w) + "'"; };

    // The <= gives one more, empty line after a final newline, which is skipped as blank. pos then
    // lies past the end and the loop stops.
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);

        std::array<std::string_view, kMaxWords> w;
        size_t n = SplitWords(line, w);
        if (n == 0) continue;
        if (n > kMaxWords) return fail("too many words on the line");

        if (w[0] == "seed") {
            uint32_t seed = 0;
            // With "seed" alone w[1] is an empty view, and n != 2 gives the error. The unsigned
            // type makes "-1" and 4294967296 fail as well.
            const auto [end, ec] = std::from_chars(w[1].data(), w[1].data() + w[1].size(), seed);
            if (n != 2 || ec != std::errc() || end != w[1].data() + w[1].size())
                return fail("expected 'seed N' with N a whole number from 0 to 4294967295");
            // Tests whether a seed is present, not its value, so "seed 0" counts as the first one.
            if (script.seed_) return fail("a second seed line");
            script.seed_ = seed;
            continue;
        }
        ScriptEvent ev;
        ev.line = lineNo;
        if (!ParseInt(w[0], ev.frame) || ev.frame < 0)
            return fail("expected a frame number (0 or more), got " + quoted(w[0]));
        // QueueFrame stops at the first event of a later frame, so it depends on this order. Equal
        // frames pass.
        if (ev.frame < lastFrame)
            return fail("frame " + std::to_string(ev.frame) + " comes after frame " +
                        std::to_string(lastFrame) + "; frames must not go back");
        if (n < 2) return fail("expected a phase (down, move, up, cancel or key) after the frame");
        InputEventKind kind;
        if (!ParsePhase(w[1], kind))
            return fail("unknown phase " + quoted(w[1]) + " (expected down, move, up, cancel or key)");
        ev.event.kind = kind;

        if (kind == InputEventKind::KeyDown) {
            if (n < 3) return fail("expected a key name after 'key'");
            if (n > 3) return fail("unexpected " + quoted(w[3]) + " after the key name");
            ev.event.key = KeyFromName(w[2]);
            if (ev.event.key == Key::Unknown) return fail("unknown key " + quoted(w[2]));
        } else {
            // at is the next unread word. For "5 down ground 1 2 3" it goes from 2 to 3 after
            // ground, to 5 after the point and to 6 after the finger, which equals n, so nothing
            // is left over.
            size_t at = 2;
            if (at < n && w[at] == "ground") {
                ev.onGround = true;
                ++at;
            }
            const char* axes = ev.onGround ? "X Z" : "X Y";
            if (n < at + 2)
                return fail(std::string("expected ") + axes + " after " + quoted(w[1]) +
                            (ev.onGround ? " ground" : ""));
            if (!ParseFloat(w[at], ev.event.position.x))
                return fail(quoted(w[at]) + " is not a finite number");
            if (!ParseFloat(w[at + 1], ev.event.position.y))
                return fail(quoted(w[at + 1]) + " is not a finite number");
            at += 2;
            if (at < n) {
                if (!ParseInt(w[at], ev.event.fingerId) || ev.event.fingerId < 0 ||
                    ev.event.fingerId > kMaxScriptFingerId)
                    return fail("finger id must be an integer from 0 to " +
                                std::to_string(kMaxScriptFingerId) + ", got " + quoted(w[at]));
                ++at;
            }
            if (at < n) return fail("unexpected " + quoted(w[at]) + " after the event");

            // The id is within the array here: it was either checked above or left at its default
            // of 0.
            int& since = downSince[static_cast<size_t>(ev.event.fingerId)];
            std::string finger = "finger " + std::to_string(ev.event.fingerId);
            if (kind == InputEventKind::Down) {
                if (since)
                    return fail(finger + " is already down (since line " + std::to_string(since) + ")");
                since = lineNo;
            } else {
                if (!since)
                    return fail(finger + " is not down (a " + std::string(InputEventKindName(kind)) +
                                " needs a down before it)");
                // Up and cancel both free the finger for a new down; a move leaves it down.
                if (kind != InputEventKind::Move) since = 0;
            }
        }
        lastFrame = ev.frame;
        script.events_.push_back(ev);
    }
    out = std::move(script);
    return true;
}

bool InputScript::Load(const std::string& path, InputScript& out, std::string& error) {
    out = InputScript();
    std::error_code ec;
    // Checked first because on some systems a folder can be opened like a file and fails only when
    // read. A missing path is not a folder and goes on to the open error below.
    if (std::filesystem::is_directory(path, ec)) {
        error = Excerpt(path) + ": is a folder, not an input script";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = Excerpt(path) + ": cannot open the input script";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    // An empty file sets the fail state on text, not on file, so it passes here and parses as a
    // script without events.
    if (file.bad()) {
        error = Excerpt(path) + ": cannot read the input script";
        return false;
    }
    return Parse(text.str(), path, out, error);
}

void InputScript::QueueFrame(int frame, InputState& state, const WorldToScreen& worldToScreen) {
    // Taking earlier frames too means a skipped frame number loses nothing: with events at 0, 3
    // and 5, a call for 4 after one for 0 queues the event at 3. The cursor moves before the
    // ground test, so a skipped event is not tried again.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const ScriptEvent& se = events_[next_++];
        InputEvent e = se.event;
        if (se.onGround) {
            // An empty std::function tests false; calling it would throw.
            if (!worldToScreen) {
                Log::Write(fileName_ + ":" + std::to_string(se.line) +
                           ": a ground point needs a camera; event skipped");
                continue;
            }
            // The second script number is kept in position.y but is the world z; the ground is the
            // plane y = 0.
            e.position = worldToScreen(Vec3(se.event.position.x, 0.0f, se.event.position.y));
        }
        state.QueueEvent(e);
    }
}

void AppendScriptLine(std::string& out, int frame, const InputEvent& event) {
    // The longest touch line needs about 62 characters: two ints of up to 11, two floats of up to
    // 15, the word cancel and the spaces. A longer text would be cut at the end of the buffer, not
    // overrun it.
    char buf[96];
    char* p = buf;
    char* end = buf + sizeof(buf);
    auto put = [&](std::string_view s) {
        for (char c : s)
            if (p < end) *p++ = c;
    };
    // std::to_chars ignores the locale, so the decimal mark is a point, as the parser needs.
    auto number = [&](auto value) {
        auto r = std::to_chars(p, end, value);
        p = r.ptr;
    };
    number(frame);
    put(" ");
    put(InputEventKindName(event.kind));
    put(" ");
    if (event.kind == InputEventKind::KeyDown) {
        put(KeyName(event.key));
    } else {
        number(event.position.x);
        put(" ");
        number(event.position.y);
        // Finger 0 is left out because the parser assumes it when no finger is given.
        if (event.fingerId != 0) {
            put(" ");
            number(event.fingerId);
        }
    }
    out.append(buf, static_cast<size_t>(p - buf));
    out.push_back('\n');
}

std::string ScriptSeedLine(uint32_t seed) {
    return "seed " + std::to_string(seed) + "\n";
}

}  // namespace tether
