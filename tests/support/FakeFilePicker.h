#pragma once

#include "ui/kit/BWFilePicker.h"

#include <memory>
#include <vector>

namespace testsupport
{
// Records every dialog a view asks for and answers only when the test says. A picker the view
// destroyed drops its answer, as the system dialog does.
class FakeFilePickers
{
public:
    struct Request
    {
        BWFileRequest request;
        BWFilePicker::Answer answer;
        std::shared_ptr<bool> alive;
    };

    // The factory to give the view.
    std::function<std::unique_ptr<BWFilePicker>()> factory()
    {
        return [this] { return std::make_unique<Picker> (*this); };
    }

    // Answers the last request with the files (none: cancelled). False when the view has
    // already let go of that dialog, unless told to deliver it anyway (a late answer).
    bool answer (const juce::Array<juce::File>& files, bool evenIfAbandoned = false)
    {
        if (requests.empty() || ! (*requests.back().alive || evenIfAbandoned))
            return false;
        requests.back().answer (files);
        return true;
    }

    std::vector<Request> requests;

private:
    class Picker final : public BWFilePicker
    {
    public:
        explicit Picker (FakeFilePickers& o) : owner (o) {}
        ~Picker() override
        {
            if (alive)
                *alive = false;
        }

        void launch (const BWFileRequest& request, Answer answer) override
        {
            alive = std::make_shared<bool> (true);
            owner.requests.push_back ({ request, std::move (answer), alive });
        }

    private:
        FakeFilePickers& owner;
        std::shared_ptr<bool> alive;
    };
};
} // namespace testsupport
