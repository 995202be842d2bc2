// Everything a routine needs: Task/Routine, the waits, the time-out wrapper and the scheduler.
#pragma once

#include "engine/routine/RoutineHandle.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/routine/Task.h"
#include "engine/routine/Waits.h"
#include "engine/routine/WithTimeout.h"
