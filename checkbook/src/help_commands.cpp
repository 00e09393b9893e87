// Help > Product Information and Technical Support: boxes without a title of their
// own, so they carry the main window's.
#include "commands.h"
#include "rnqent.h"

namespace checkbook {
namespace {

constexpr const char* kReleaseDate = "12/28/2026";

void showInformation(CommandCall& call, const char* text)
{
    IMessageBox box(&call.window);
    box.show(text, MB_OK | MB_INFORMATION | MB_MOVEABLE);
}

}  // namespace

bool productInformation(CommandCall& call)
{
    char text[RNQ_TEXT_BUFFER_SIZE];
    prodInfo(kProgramTitle, 1.0f, "2003", kReleaseDate, text);
    showInformation(call, text);
    return false;
}

bool technicalSupport(CommandCall& call)
{
    char text[RNQ_TEXT_BUFFER_SIZE];
    techSupport(text);
    showInformation(call, text);
    return false;
}

}  // namespace checkbook
