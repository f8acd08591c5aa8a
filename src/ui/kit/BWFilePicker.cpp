#include "ui/kit/BWFilePicker.h"

namespace
{
class SystemFilePicker final : public BWFilePicker
{
public:
    void launch (const BWFileRequest& request, Answer answer) override
    {
        chooser = std::make_unique<juce::FileChooser> (request.title, request.initial, request.patterns, true);
        chooser->launchAsync (request.flags, [answer = std::move (answer)] (const juce::FileChooser& fc)
        {
            if (answer)
                answer (fc.getResults());
        });
    }

private:
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace

std::unique_ptr<BWFilePicker> BWFilePicker::makeSystemPicker()
{
    return std::make_unique<SystemFilePicker>();
}
