/*
 * Turns voices and multis into JSON and back by running one walk (visitVoice, visitMulti,
 * visitKept) with either a writer or a reader as its visitor. The writer appends text in walk
 * order with its own indentation. The reader takes each named member from a stack of JSON objects,
 * checks its range, and on leaving an object refuses any key the walk did not ask for. Reading
 * works on a copy and throws JsonError at the first problem, so the caller's record changes only
 * when the whole document is accepted. For a voice, the layout is read first, the voice takes that
 * layout, and keys that only the other layout has are refused with a reason.
 */
#include "VoiceJson.h"

#include "Multi.h"
#include "VoiceConversion.h"
#include "VoiceFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <vector>

namespace morvane {

namespace {

// Writes fields in record order, which a QJsonObject would not keep.
class JsonWriter {
public:
    // The text built so far. toJson writes the outer braces, which is why depth_ starts at 1.
    std::string out;

    // Runs body one level deeper with first_ reset, so the group's first member gets no comma.
    // first_ is false afterwards, so the next sibling does get one.
    void group(const char* name, auto body)
    {
        key(name);
        out += "{\n";
        ++depth_;
        first_ = true;
        body();
        --depth_;
        out += '\n';
        indent();
        out += '}';
        first_ = false;
    }
    // The range is not used when writing. The cast to int makes a one-byte field print as a number
    // rather than as a character.
    void field(const char* name, auto value, int, int)
    {
        key(name);
        out += std::to_string(static_cast<int>(value));
    }
    void bits(const char* name, std::uint8_t value, std::uint8_t) { field(name, value, 0, 0); }
    void text(const char* name, const char* chars, std::size_t size)
    {
        key(name);
        out += '"';
        for (std::size_t i = 0; i < size && chars[i] != '\0'; ++i) {
            const unsigned char ch = static_cast<unsigned char>(chars[i]);
            if (ch == '"' || ch == '\\') {
                out += '\\';
                out += static_cast<char>(ch);
            } else if (ch < 0x20 || ch > 0x7E) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
                out += escaped;
            } else {
                out += static_cast<char>(ch);
            }
        }
        out += '"';
    }
    // The whole array goes on one line, for example [0, 12, 3].
    void steps(const char* name, const auto* values, int count, int, int)
    {
        key(name);
        out += '[';
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                out += ", ";
            out += std::to_string(static_cast<int>(values[i]));
        }
        out += ']';
    }

private:
    // Every member except the first of its object is preceded by a comma and a new line.
    void key(const char* name)
    {
        if (!first_)
            out += ",\n";
        first_ = false;
        indent();
        out += '"';
        out += name;
        out += "\": ";
    }
    void indent() { out.append(2 * depth_, ' '); }

    int depth_ = 1;
    bool first_ = true;
};

struct JsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads fields present in the JSON; every key must name a field.
class JsonReader {
public:
    // The root level has an empty prefix, so a top-level key's path is its bare name.
    explicit JsonReader(const QJsonObject& root) { stack_.push_back({root, "", {}}); }

    // A group that is left out is skipped, and its fields keep their values. Otherwise its members
    // are read in a new level whose prefix adds "name.", and finishObject checks that level's keys
    // and pops it.
    void group(const char* name, auto body)
    {
        const QJsonValue value = take(name);
        if (value.isUndefined())
            return;
        if (!value.isObject())
            throw JsonError(path(name) + " must be an object");
        stack_.push_back({value.toObject(), path(name) + ".", {}});
        body();
        finishObject();
    }
    template <typename T>
    void field(const char* name, T& target, int min, int max)
    {
        // take marks the key as seen even when it is absent, which is harmless because only keys
        // present in the object are checked.
        const QJsonValue value = take(name);
        if (!value.isUndefined())
            target = static_cast<T>(integer(value, path(name), min, max));
    }
    // A byte's bits that only `mask` may hold.
    void bits(const char* name, std::uint8_t& target, std::uint8_t mask)
    {
        const QJsonValue value = take(name);
        if (value.isUndefined())
            return;
        // With mask 0x60, the value 32 is accepted, but 33 sets bit 0 outside the mask and is
        // refused.
        const int n = integer(value, path(name), 0, 127);
        if ((n & ~mask) != 0) {
            char allowed[8];
            std::snprintf(allowed, sizeof allowed, "0x%02X", mask);
            throw JsonError(path(name) + " = " + std::to_string(n) + " sets bits outside " + allowed
                            + ", the bits of that byte that no field holds");
        }
        target = static_cast<std::uint8_t>(n);
    }
    // A string member, or nothing when it is left out.
    std::optional<std::string> string(const char* name)
    {
        const QJsonValue value = take(name);
        if (value.isUndefined())
            return std::nullopt;
        if (!value.isString())
            throw JsonError(path(name) + " must be a string");
        return value.toString().toStdString();
    }
    // Says why a key the walk does not know is refused, by its whole path
    // ("common.effectDepth"), where "unknown field" would mislead.
    void explainUnknown(std::map<std::string, std::string> why) { why_ = std::move(why); }
    // A string with more than size characters is refused. Any character outside printable ASCII is
    // refused before anything is written into chars.
    void text(const char* name, char* chars, std::size_t size)
    {
        const QJsonValue value = take(name);
        if (value.isUndefined())
            return;
        if (!value.isString())
            throw JsonError(path(name) + " must be a string");
        const QString text = value.toString();
        if (static_cast<std::size_t>(text.size()) > size)
            throw JsonError(path(name) + " has more than " + std::to_string(size) + " characters");
        for (QChar ch : text)
            if (ch.unicode() < 0x20 || ch.unicode() > 0x7E)
                throw JsonError(path(name) + " may hold printable ASCII characters only");
        // Short names are padded with spaces, as the instrument shows them.
        for (std::size_t i = 0; i < size; ++i)
            chars[i] = i < static_cast<std::size_t>(text.size()) ? static_cast<char>(text[i].unicode()) : ' ';
    }
    template <typename T>
    void steps(const char* name, T* values, int count, int min, int max)
    {
        const QJsonValue value = take(name);
        if (value.isUndefined())
            return;
        // toArray on a value that is not an array gives an empty array, so isArray is tested as
        // well as the length.
        const QJsonArray array = value.toArray();
        if (!value.isArray() || array.size() != count)
            throw JsonError(path(name) + " must be an array of " + std::to_string(count) + " numbers");
        for (int i = 0; i < count; ++i)
            values[i] = static_cast<T>(integer(array[i], path(name) + "[" + std::to_string(i) + "]", min, max));
    }

    // Refuses the first key of the current object that take never recorded. The message is the
    // reason kept in why_ for that key's whole path, or else "unknown field". group calls this for
    // each nested object, and fromJson calls it for the root.
    void finishObject()
    {
        const Level& level = stack_.back();
        for (auto it = level.object.begin(); it != level.object.end(); ++it)
            if (!level.seen.contains(it.key())) {
                const std::string where = level.prefix + it.key().toStdString();
                const auto why = why_.find(where);
                throw JsonError(why != why_.end() ? why->second : "unknown field " + where);
            }
        stack_.pop_back();
    }

private:
    struct Level {
        QJsonObject object;
        std::string prefix;
        QSet<QString> seen;
    };

    // The key is recorded before the lookup, so finishObject knows it was asked for.
    QJsonValue take(const char* name)
    {
        Level& level = stack_.back();
        level.seen.insert(QString::fromLatin1(name));
        return level.object.value(QLatin1String(name));
    }
    std::string path(const char* name) const { return stack_.back().prefix + name; }

    static int integer(const QJsonValue& value, const std::string& where, int min, int max)
    {
        const double number = value.toDouble();
        if (!value.isDouble() || number != std::trunc(number))
            throw JsonError(where + " must be a whole number");
        // Compared as a double first: converting one outside int's range is undefined.
        if (number < min || number > max)
            throw JsonError(where + " = " + QString::number(number).toStdString() + " is outside "
                            + std::to_string(min) + ".." + std::to_string(max));
        return static_cast<int>(number);
    }

    // One level per open object. The back is the object being read.
    std::vector<Level> stack_;
    // Maps a full path to the reason it is refused, as set by explainUnknown.
    std::map<std::string, std::string> why_;
};

// Every row of a multi, as the voice walk gives a voice's: the common part
// and the sixteen parts, each with the bytes it keeps as they came.
template <typename Visitor>
void visitMulti(Multi& multi, Visitor& v)
{
    // The key of part p, used in the order of multi.parts.
    static constexpr std::array<const char*, kMultiParts> kPartKeys{
        "part1", "part2", "part3",  "part4",  "part5",  "part6",  "part7",  "part8",
        "part9", "part10", "part11", "part12", "part13", "part14", "part15", "part16"};
    // Fields before firstKept go directly into the row's object, and the rest go under a nested
    // "kept" group. A text row is given the name buffer and place.bits as its size.
    auto rows = [&v](const auto& table, auto& values, std::size_t firstKept, char* name) {
        auto some = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const char* key = table[i].key.data();  // the keys are literals
                if (table[i].place.packing == Packing::Text)
                    v.text(key, name, table[i].place.bits);
                else
                    v.field(key, values[i], table[i].min, table[i].max);
            }
        };
        some(0, firstKept);
        v.group("kept", [&] { some(firstKept, table.size()); });
    };
    v.group("multi", [&] {
        v.group("common", [&] {
            rows(kMultiCommonRows, multi.common, rowIndex(MultiField::FirstKept), multi.name.data());
        });
        for (std::size_t p = 0; p < kPartKeys.size(); ++p)
            v.group(kPartKeys[p], [&] {
                rows(kMultiPartRows, multi.parts[p].values, rowIndex(PartField::FirstKept), nullptr);
            });
    });
}

// The JSON's word for a layout.
const char* layoutKey(DumpLayout layout)
{
    // Any layout other than Tg33 is written as "sy".
    return layout == DumpLayout::Tg33 ? "tg33" : "sy";
}

// The bits of a voice's message that no field holds, under "kept" as the
// multi keeps its bytes: one member per byte, named by its place in the
// message ("byte28"), holding the bits as they stand in that byte.
template <typename Visitor>
void visitKept(VoiceParameters& voice, Visitor& v)
{
    // voice.kept[i] pairs with places[i]. Each byte is keyed by its offset in the message and
    // checked against that place's mask.
    v.group("kept", [&] {
        const std::span<const KeptPlace> places = keptPlaces(voice.layout);
        for (std::size_t i = 0; i < places.size(); ++i) {
            const std::string key = "byte" + std::to_string(places[i].at);
            v.bits(key.c_str(), voice.kept[i], places[i].mask);
        }
    });
}

// Sets every field the voice's layout does not have to 0, as a decoded
// voice has them.
struct OtherLayoutClearer {
    VoiceParameters& voice;
    void group(const char*, auto body) { body(); }
    template <typename R, std::size_t N>
    void rows(const std::array<Field<R>, N>& table, std::size_t, auto get)
    {
        // get picks, from the voice, the record that the table describes.
        R& record = get(voice);
        for (const Field<R>& f : table)
            if (!f.in(voice.layout))
                for (int i = 0; i < f.count; ++i)
                    withMember(record, f.member, i, [](auto& value) { value = 0; });
    }
};

// Gives the voice another layout as it stands, without converting: the
// fields and kept bits of its old layout are cleared.
void takeLayout(VoiceParameters& voice, DumpLayout layout)
{
    // Keeping the same layout clears nothing.
    if (voice.layout == layout)
        return;
    // The layout is set before the walk, because f.in tests voice.layout. Every row the new layout
    // lacks is zeroed, element by element for a counted field.
    voice.layout = layout;
    OtherLayoutClearer clearer{voice};
    walkVoiceLayout(clearer, DumpLayout::Sy);
    // The kept bytes are tied to places in the old layout's message, so all of them are zeroed.
    std::fill(std::begin(voice.kept), std::end(voice.kept), std::uint8_t{0});
}

// The paths of a voice's JSON in a layout ("common.effectDepth", "kept.byte28").
struct PathCollector : detail::PathVisitor {
    // Each path is the visitor's current prefix followed by the member's name.
    std::set<std::string> paths;
    void field(const char* name, auto, int, int) { paths.insert(path + name); }
    void bits(const char* name, std::uint8_t, std::uint8_t) { paths.insert(path + name); }
    void text(const char* name, const char*, std::size_t) { paths.insert(path + name); }
    void steps(const char* name, const auto*, int, int, int) { paths.insert(path + name); }
};

// Only which members the walk visits matters, so a zeroed voice of the layout is enough.
std::set<std::string> voicePaths(DumpLayout layout)
{
    VoiceParameters voice{};
    voice.layout = layout;
    PathCollector collector;
    visitVoice(voice, collector);
    visitKept(voice, collector);
    return collector.paths;
}

// Why each member that only the other layout has is refused in a voice of
// `layout`.
std::map<std::string, std::string> otherLayoutMembers(DumpLayout layout, bool named)
{
    // Reading a "tg33" JSON, a path such as "common.effectDepth" that only the sy walk visits is
    // mapped to a message naming the other layout and saying that the JSON's layout is "tg33".
    const DumpLayout other = layout == DumpLayout::Tg33 ? DumpLayout::Sy : DumpLayout::Tg33;
    const std::set<std::string> own = voicePaths(layout);
    const std::string because = named ? std::string("the JSON's layout is \"") + layoutKey(layout) + "\""
                                      : "a JSON that names no layout is an \"sy\" voice";
    std::map<std::string, std::string> why;
    for (const std::string& path : voicePaths(other))
        if (!own.contains(path))
            why[path] = path + " belongs to the " + layoutName(other) + " layout, and " + because;
    return why;
}

void writeVoice(VoiceParameters& voice, JsonWriter& w)
{
    // The layout goes first, so that readVoice knows it before reading any field.
    const char* layout = layoutKey(voice.layout);
    w.text("layout", layout, std::strlen(layout));
    visitVoice(voice, w);
    visitKept(voice, w);
}

// The layout first: it says which fields the voice has.
void readVoice(VoiceParameters& voice, JsonReader& r)
{
    const std::optional<std::string> named = r.string("layout");
    if (named && *named != "sy" && *named != "tg33")
        throw JsonError("layout must be \"sy\" (SY-22/SY-35) or \"tg33\" (TG-33)");
    // An optional compared with a string is unequal when it is empty, so a JSON without a layout
    // reads as Sy.
    const DumpLayout layout = named == "tg33" ? DumpLayout::Tg33 : DumpLayout::Sy;
    // This runs on fromJson's copy, so a refused document does not change the caller's voice.
    takeLayout(voice, layout);
    // The reasons are set before the walk, because finishObject uses them while the groups close.
    r.explainUnknown(otherLayoutMembers(layout, named.has_value()));
    visitVoice(voice, r);
    visitKept(voice, r);
}

// Writes a record as a JSON object with `visit` (which walks a copy).
template <typename R>
std::string toJson(R record, void (*visit)(R&, JsonWriter&))
{
    // The walk takes a non-const reference, so it gets this copy and the caller's record stays
    // unchanged.
    JsonWriter writer;
    writer.out = "{\n";
    visit(record, writer);
    writer.out += "\n}\n";
    return writer.out;
}

// Reads a JSON object with `visit`, all or nothing.
template <typename R>
std::string fromJson(const std::string& json, R& record, void (*visit)(R&, JsonReader&))
{
    QJsonParseError parseError;
    // On a parse error, the message gives Qt's description and the byte offset.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parseError);
    if (document.isNull())
        return "not valid JSON: " + parseError.errorString().toStdString() + " at offset "
               + std::to_string(parseError.offset);
    if (!document.isObject())
        return "the JSON must be an object";
    // All reading goes into result. The caller's record is assigned only after the walk and the
    // root check finish without throwing.
    R result = record;
    try {
        JsonReader reader(document.object());
        visit(result, reader);
        // The root's own keys are checked too, so a misspelled "layuot" is refused as an unknown
        // field.
        reader.finishObject();
    } catch (const JsonError& error) {
        return error.what();
    }
    record = result;
    // An empty string means success.
    return {};
}

} // namespace

std::string multiToJson(const Multi& multi)
{
    // A lambda without captures converts to the function pointer that toJson expects.
    return toJson<Multi>(multi, [](Multi& m, JsonWriter& w) { visitMulti(m, w); });
}

std::string multiFromJson(const std::string& json, Multi& multi)
{
    return fromJson<Multi>(json, multi, [](Multi& m, JsonReader& r) { visitMulti(m, r); });
}

bool isMultiJson(const std::string& json)
{
    // Only a top-level "multi" member is looked for. Text that is not valid JSON gives a null
    // document, and so false.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    return document.isObject() && document.object().contains(QLatin1String("multi"));
}

std::string voiceToJson(const VoiceParameters& voice)
{
    return toJson<VoiceParameters>(voice, writeVoice);
}

std::string voiceFromJson(const std::string& json, VoiceParameters& voice)
{
    return fromJson<VoiceParameters>(json, voice, readVoice);
}

} // namespace morvane
