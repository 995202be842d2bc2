// The main thread: the one that runs the frame loop. Scene objects, signals, routines and tweens belong to it;
// workers hand results over through Async or locked queues.
#pragma once

namespace qb {

// Marks the calling thread as the main thread (the Engine does this when it is created).
void SetMainThread();
bool IsMainThread();
// Logs and aborts when called off the main thread; a no-op in release builds (NDEBUG).
void AssertMainThread(const char* where);

} // namespace qb

#ifdef NDEBUG
#define QB_ASSERT_MAIN_THREAD() ((void)0)
#else
#define QB_ASSERT_MAIN_THREAD() ::qb::AssertMainThread(__func__)
#endif
