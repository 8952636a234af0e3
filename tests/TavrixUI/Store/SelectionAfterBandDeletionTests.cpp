#include "../Graph/Model/GraphBands.hpp"
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrix;
using tavrix::test::givenCoreChange;
using tavrix::test::peak;

// The user selects a band and deletes one; the core answers with its bands and its own idea
// of the selection. A selection the store still holds a band for stays unless the core's names
// a band it just added; otherwise the core's wins when it names a band, else the first band.
TEST(SelectionAfterBandDeletion, TheCoresSelectionOrTheFirstBandReplacesOneThatIsGone) {
    enum Band { a, b, c, added, none };
    struct Case {
        const char* what;
        Band selected, deleted, coreSelects;
        bool coreAddsABand;
        Band expected;
    };
    const Case cases[] = {
        {"the deleted band was selected, the core names another", b, b, c, false, c},
        {"the deleted band was selected, the core names none", b, b, none, false, a},
        {"the deleted band was selected, the core still names it", b, b, b, false, a},
        {"another band stays selected over the core's choice", a, b, c, false, a},
        {"the core's new band wins over a selection that is still there", a, b, added, true, added},
        {"the core's new band replaces the deleted selection", b, b, added, true, added},
        {"the first band is deleted while selected", a, a, none, false, b},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        EQStore store;
        const EQBand bands[] = {peak(100, 3), peak(1000, 3), peak(5000, 3), peak(8000, 3)};
        EQPreset p = EQPreset::flat();
        p.bands = {bands[a], bands[b], bands[c]};
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
        store.selectBand(bands[t.selected].id);
        store.removeBand(bands[t.deleted].id);

        std::erase_if(p.bands, [&](const EQBand& x) { return x.id == bands[t.deleted].id; });
        if (t.coreAddsABand) p.bands.push_back(bands[added]);
        givenCoreChange(store, [&](CoreStateSnapshot& s) {
            s.preset = p;
            s.selectedBandID = t.coreSelects == none ? std::nullopt : std::optional<UUID>(bands[t.coreSelects].id);
        });
        ASSERT_TRUE(store.selectedBandID());
        EXPECT_EQ(*store.selectedBandID(), bands[t.expected].id);
    }
}
