// The error box: a framed message with a row of buttons, centred on the
// screen over whatever is there, which it puts back when it closes. Used
// by the failure handler; it only shows and asks, it decides nothing.
#ifndef VELLORIN_CONSOLE_ERROR_BOX_H_
#define VELLORIN_CONSOLE_ERROR_BOX_H_

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace vellorin {

// The message's lines as the box shows them: ";" breaks a line, and a line
// wider than three quarters of (cols - 4) is folded at a blank (or, lacking
// one, let grow to cols - 4 and then folded or cut).
std::vector<std::string> FoldMessage(std::string_view message, int cols);

// Shows the box and waits for a choice. Returns the index of the chosen
// button, or -1 when Esc closed the box without one (the caller shows it
// again). The end of input chooses button 0, so a failure nobody can
// answer never loops; the cancel key cancels through console.Cancel().
int ShowErrorBox(Console& console, std::string_view message,
                 const std::vector<std::string>& buttons);

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_ERROR_BOX_H_
