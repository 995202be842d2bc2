// Leaving a game before its end, from the replay or the rating: a yes/no dialog tied to the asking view, and on
// "确定" the room is left with the busy circle shown. "取消" leaves everything as it was.
#pragma once

#include "engine/routine/Task.h"
#include "engine/ui/TextAlignment.h"

#include <optional>
#include <string>

namespace qb {

class Component;
class ConnectionCircle;
class ErrorDialog;

// On "确定": the system clipboard is emptied (the room's invitation must not be offered again), a profile sync is
// asked for, and the room is left with the dialog as the request's error handler. Without a dialog nothing happens.
Routine LeaveGameEarly(Component& owner, ErrorDialog* dialog, ConnectionCircle* circle, std::string question,
                       std::optional<ui::HorizontalAlignment> alignment);

} // namespace qb
