#include "platform/RegValueList.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qs {
namespace {

/// What the list must answer, kept the plain way: every value in order, the
/// erased ones marked, a name found by a walk from the start.
struct ModelList {
    std::vector<RegValue> values;
    std::vector<bool> erased;

    int PlaceOf(std::string_view name) const {
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!erased[i] && SameTextAnsi(values[i].name, name))
                return static_cast<int>(i);
        return -1;
    }
    void Set(const RegValue& value) {
        if (const int place = PlaceOf(value.name); place >= 0) {
            values[place].type = value.type;
            values[place].data = value.data;
            return;
        }
        Append(value);
    }
    void Append(const RegValue& value) {
        values.push_back(value);
        erased.push_back(false);
    }
    bool Erase(std::string_view name) {
        const int place = PlaceOf(name);
        if (place >= 0)
            erased[place] = true;
        return place >= 0;
    }
    std::vector<RegValue> Live() const {
        std::vector<RegValue> live;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!erased[i])
                live.push_back(values[i]);
        return live;
    }
};

void ExpectSameValues(const std::vector<RegValue>& got, const std::vector<RegValue>& want, int step) {
    ASSERT_EQ(got.size(), want.size()) << "step " << step;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, want[i].name) << "step " << step << ", value " << i;
        EXPECT_EQ(got[i].data, want[i].data) << "step " << step << ", value " << i;
    }
}

// Random writes, stored duplicates, deletions and lookups over few names in
// several spellings (ASCII and Windows-1252 letters of both cases), and over
// many names so that the index grows and is made again while values are
// erased: every answer is the model's.
TEST(RegValueListTest, AnswersAsAPlainWalkOverTheValuesDoes) {
    const std::vector<std::string> fewNames = {"Path", "PATH", "path", "\xC9t\xE9", "\xE9T\xC9", "\x8A", "\x9A", ""};
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        const bool many = seed % 2 == 0;
        auto name = [&] {
            if (!many)
                return fewNames[random() % fewNames.size()];
            std::string made = "v" + std::to_string(random() % 3000);
            if (random() % 2)
                made = AnsiUpperCase(made);
            return made;
        };
        RegValueList list;
        ModelList model;
        for (int step = 0; step < 20000; ++step) {
            const RegValue value{name(), REG_SZ, std::to_string(step)};
            switch (random() % 10) {
            case 0:
            case 1:
            case 2:
                list.Set(value);
                model.Set(value);
                break;
            case 3:
                list.Append(value);
                model.Append(value);
                break;
            case 4:
            case 5:
                EXPECT_EQ(list.Erase(value.name), model.Erase(value.name)) << "step " << step;
                break;
            case 6:
                if (step % 50 == 0)
                    ExpectSameValues(list.Values(), model.Live(), step);
                break;
            default: {
                const RegValue* found = list.Find(value.name);
                const int place = model.PlaceOf(value.name);
                ASSERT_EQ(found != nullptr, place >= 0) << "step " << step << ", " << value.name;
                if (found) {
                    EXPECT_EQ(found->data, model.values[place].data) << "step " << step;
                }
            }
            }
            if (HasFailure())
                return;
        }
        ExpectSameValues(list.Values(), model.Live(), -1);
    }
}

}  // namespace
}  // namespace qs
