// A card's state as text, so that the card keeps its registers, pins and pending interrupts from
// one program to the next (ZARVIK_SIM_STATE).

#include "CardModel.h"

#include <istream>
#include <ostream>
#include <type_traits>

namespace ZarvikSim {
namespace {

// Writes and reads the fields in one order; a read fails on the first value that is not there.
struct Writer {
    // Writes each value as a space and a number; the unary plus widens one-byte values, so a
    // uint8_t 200 goes out as " 200" and a bool as " 1" or " 0".
    std::ostream& out;
    template <class T> Writer& operator&(const T& value) {
        out << ' ' << +value;
        return *this;
    }
    // Each optional takes two fields, the presence flag and then the value or a default T, so an
    // empty optional has as many fields as a full one and the Reader's mirror stays in step.
    template <class T> Writer& operator&(const std::optional<T>& value) {
        *this& value.has_value();
        return *this & value.value_or(T{});
    }
    template <class T, size_t N> Writer& operator&(const std::array<T, N>& values) {
        for (const T& value : values)
            *this& value;
        return *this;
    }
    // A map is its entry count followed by key and value pairs, in the map's own iteration order.
    template <class K, class V> Writer& operator&(const std::unordered_map<K, V>& map) {
        *this& map.size();
        for (const auto& [key, value] : map)
            *this& key& value;
        return *this;
    }
};

// Mirrors Writer one field at a time. After the first failed extraction the stream's failbit stays
// set, so later reads fail too and the caller only needs to test the stream at the end.
struct Reader {
    std::istream& in;
    template <class T> Reader& operator&(T& value) {
        // One-byte types, bool included, are read through an unsigned so that " 200" gives 200 and
        // not the character '2'; anything above 0xFF fails the stream.
        if constexpr (sizeof(T) == 1) {
            unsigned wide = 0; // bytes are written as numbers, not characters
            in >> wide;
            if (wide > 0xFF)
                in.setstate(std::ios::failbit);
            value = T(wide);
        } else {
            in >> value;
        }
        return *this;
    }
    template <class T> Reader& operator&(std::optional<T>& value) {
        bool present = false;
        T stored{};
        *this& present& stored;
        value = present ? std::optional<T>(stored) : std::nullopt;
        return *this;
    }
    template <class T, size_t N> Reader& operator&(std::array<T, N>& values) {
        for (T& value : values)
            *this& value;
        return *this;
    }
    // The count is capped at 1 << 20 before the loop, so a corrupt count fails at once and no huge
    // loop runs; the loop also stops as soon as the stream fails.
    template <class K, class V> Reader& operator&(std::unordered_map<K, V>& map) {
        constexpr size_t MostEntries = 1 << 20;
        size_t size = 0;
        *this& size;
        if (size > MostEntries)
            in.setstate(std::ios::failbit);
        for (size_t i = 0; i < size && in; ++i) {
            K key{};
            V value{};
            *this& key& value;
            map[key] = value;
        }
        return *this;
    }
};

template <class Archive> void Fields(Archive& archive, PulseTrain& train) {
    archive& train.start& train.active& train.inactive& train.count& train.highGoing;
}

} // namespace

// The one list of fields for both directions: Writer gets a const model and Reader a fresh one, so
// Save and Load cannot disagree on order.
template <class Archive, class Model> void CardModelFields(Archive& archive, Model& model) {
    archive& model.dense_& model.sparse_& model.config_& model.externalDrive_& model.loopback_;
    // Every generator takes a flag plus a full train, with a default train when there is none, so
    // each record has a fixed number of fields; only a non-const model takes the value back.
    for (auto& generator : model.generators_) {
        bool present = generator.has_value();
        archive& present;
        PulseTrain train = generator.value_or(PulseTrain{});
        Fields(archive, train);
        if constexpr (!std::is_const_v<Model>)
            generator = present ? std::optional(train) : std::nullopt;
    }
    for (auto& meter : model.meters_)
        archive& meter.lastRise& meter.lastFall& meter.high& meter.low& meter.period;
    archive& model.measurementOverrides_& model.pending_& model.raised_& model.time_;
}

void CardModel::Save(std::ostream& out) const {
    Writer writer{out};
    CardModelFields(writer, *this);
    out << '\n';
}

// Reads into a fresh model and copies it over only after every check, so a failed load leaves this
// card as it was.
bool CardModel::Load(std::istream& in) {
    CardModel loaded;
    Reader reader{in};
    CardModelFields(reader, loaded);
    // A train of sides without ticks has no edges to compute.
    for (const auto& generator : loaded.generators_)
        if (generator && (generator->active < 1 || generator->inactive < 1))
            return false;
    if (!in)
        return false;
    *this = loaded;
    return true;
}

} // namespace ZarvikSim
