#pragma once
// A panel presenter that shows nothing: it records each panel with its parent (none when
// free-standing) and ends the newest one when the test says so.

#include "TavrixUI/Store/FilePanelPresenter.hpp"

#include <set>
#include <vector>

namespace tavrix::test {

class FakeFilePanelPresenter final : public FilePanelPresenter {
public:
    struct Shown {
        FilePanelRequest request;
        UIWindowRef parent = nullptr; // none: free-standing
        FilePanelCompletion done;
    };

    UIWindowRef keyWindow() const override { return key; }
    bool isWindowVisible(UIWindowRef w) const override { return visible.count(w) > 0; }
    bool hasAttachedSheet(UIWindowRef w) const override { return withSheet.count(w) > 0; }
    void presentSheet(const FilePanelRequest& request, UIWindowRef parent, FilePanelCompletion done) override {
        shown.push_back({request, parent, std::move(done)});
    }
    void presentFreeStanding(const FilePanelRequest& request, FilePanelCompletion done) override {
        shown.push_back({request, nullptr, std::move(done)});
    }
    void finish(ModalResponse response, std::optional<std::filesystem::path> url = std::nullopt) {
        FilePanelCompletion done = std::move(shown.back().done);
        done(response, std::move(url));
    }

    UIWindowRef key = nullptr;
    std::set<UIWindowRef> visible, withSheet;
    std::vector<Shown> shown;
};

} // namespace tavrix::test
